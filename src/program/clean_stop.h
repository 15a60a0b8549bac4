// The program's end when it is asked from outside to stop (Ctrl-C at the
// terminal, `kill`, `systemctl stop`, a hung-up terminal): what leaving the
// Info screen and the exit question do, then the end with 128 + the signal.
#pragma once

// From now on a stop signal is answered by the clean stop.
void installCleanStop();
// The clean stop itself: the log's open session closed with its closing
// lines, a modem link hung up, the port closed, the terminal restored, and
// the end with exit status 128 + signal. Ends the program.
[[noreturn]] void stopCleanly(int signal);
