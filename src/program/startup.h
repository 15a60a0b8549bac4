// Start-up: the command line, the console set-up, fernwartung.ini, the port
// choice, opening and configuring the serial port, and the hand-over to the
// connection cycle.
#pragma once

// Start-up of a program without a screen (the settings record): the port
// and modem settings of fernwartung.ini in the working directory, the port
// opened and configured as the terminal does. A port the file does not name
// ends the program with a message, as nobody is there to type it in.
void openPortWithoutScreen();
// Program entry: the argument list to the process exit code.
int programEntry(int argc, char** argv);
