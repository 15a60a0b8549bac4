// Start-up: the command line, the console set-up, fernwartung.ini, the port
// choice, opening and configuring the serial port, and the hand-over to the
// connection cycle.
#pragma once

// Program entry: the argument list to the process exit code.
int programEntry(int argc, char** argv);
