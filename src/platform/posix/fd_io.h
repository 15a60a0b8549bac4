// Writing to a file descriptor that may take bytes slowly: partial writes,
// interrupted calls and a non-blocking descriptor that is momentarily full.
#pragma once

#include <cstddef>

namespace posix {

// Writes all count bytes. When the descriptor stops taking bytes for
// stallMs (a negative value waits for ever), gives up. False on an error or
// a stall.
bool writeAll(int fd, const void* data, size_t count, int stallMs = -1);

}  // namespace posix
