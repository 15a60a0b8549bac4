// Writing to a file descriptor that may take bytes slowly: partial writes,
// interrupted calls and a non-blocking descriptor that is momentarily full.
#pragma once

#include <cstddef>

namespace posix {

// Writes all count bytes. When the descriptor stops taking bytes for
// stallMs (a negative value waits for ever), gives up. False on an error or
// a stall.
bool writeAll(int fd, const void* data, size_t count, int stallMs = -1);

// Runs call(fd), a blocking call that a signal interrupts (tcdrain), until it
// returns, but gives up after limitMs: a ticking interval timer keeps
// interrupting it so that the time can be looked at. 1 done, 0 gave up,
// -1 failed (errno says why).
int callWithin(int (*call)(int), int fd, int limitMs);

}  // namespace posix
