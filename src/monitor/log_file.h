// fernwartung.txt: with logging on, every Info screen appends a header and
// one plain-text copy of its seven panes per completed pass, read back from
// the screen grid in Latin-1 with CR LF line ends.
#pragma once

// Opens the log for appending and writes the header.
void openLog();
// Appends the panes as they stand on the screen now.
void logScreen();
// Two empty lines, then the file is closed.
void closeLog();
// An Info screen's session is open in the log (opened, not yet closed).
bool logOpen();
