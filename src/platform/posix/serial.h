// What the POSIX serial ports share with the rest of the backend: taking
// the exclusive flag off every port still open, on the ways out that do not
// close them (exit() and the terminating signals).
#pragma once

namespace posix {

// Safe in a signal handler: one ioctl per open port.
void releasePorts();

}  // namespace posix
