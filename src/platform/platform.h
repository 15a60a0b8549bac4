// The operating-system layer the program runs on: clock, keyboard, serial
// port, console window, files and process end. Three backends implement it:
// posix/ and win32/ for the real program on Linux and on Windows, virtual/
// for the scenario tests (virtual clock, scripted keys, simulated equipment).
// Files are real in every backend: the tests run on the host's file code
// (posix/files.cpp or win32/files.cpp). The screen itself is the grid in
// screen.h; a backend only shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ---- time -----------------------------------------------------------------

// Wrapping 32-bit millisecond clock; every time-out and interval uses it.
uint32_t timeMs();
// Fixed wait. Pending screen changes reach the user before it.
void sleepMs(uint32_t ms);

struct LocalDateTime {
    int year = 2000;  // four digits
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 1;  // 1..7, 7 = Sunday (the controller's count)
};
LocalDateTime localNow();

// Warning beep (error boxes, link warnings).
void beep();

// ---- keyboard -----------------------------------------------------------------

// Is a key byte waiting? Never blocks; flushes the screen first.
bool keyWaiting();
// Sleeps until a key byte is waiting or ms have passed, without spinning;
// true when a key is waiting. Flushes the screen first.
bool waitForKey(uint32_t ms);
// One key byte; waits for it when none is waiting. Extended keys come as
// 0xE0 followed by the second code (up 0x48, down 0x50, left 0x4B,
// right 0x4D, Page Up 0x49, Page Down 0x51); Enter 13, Backspace 8, Esc 27.
int readKeyByte();
// Push one byte back; the next keyWaiting()/readKeyByte() sees it first.
void unreadKey(int key);
// True when no key can ever come (input is not interactive or has ended), so
// that a wait for "any key" does not hang.
bool keyInputEnded();

// ---- console ------------------------------------------------------------------

// Window title of the console.
bool setWindowTitle(const std::string& title);
// Takes over the screen (the grid is shown from now on). False when the
// console output cannot be used.
bool openScreen();
// Keyboard in raw mode: no echo, keys not turned into signals. False when the
// keyboard cannot be set up.
bool openKeyboard();
// Show the current state of the screen grid to the user.
void flushScreen();
// Plain text on standard output before the console is set up (usage text).
void printPlain(const std::string& text);

// Unattended (standard output not a terminal, nothing drawn): one line on
// standard error with the local date and time before it, so that a service
// manager's journal says what the program showed and why it ended. Line
// breaks in the text become spaces. Does nothing while the screen is shown.
void reportHeadless(const std::string& utf8Text);

// For a program that runs without a screen (the settings record): nothing
// is drawn even on a terminal, message boxes go to standard error as when
// unattended, and a wait for "any key" does not wait.
void runWithoutScreen();

// Working directory, "" when it cannot be read.
std::string currentDirectory();
// Standard input, output and error that were closed when the program
// started are opened on the null device, so that no file or pipe the
// program opens later takes their place (and gets the screen written into
// it). Called first thing.
void guardStandardStreams();

// ---- files ----------------------------------------------------------------------

enum class FileReplace {
    Replaced,    // the file now holds the new content
    NotCreated,  // nothing could be created beside it; the old file is untouched
    Failed,      // writing or renaming failed; the old file is untouched
};
// Replaces the file at path with content, completely or not at all, so that a
// full disk or a killed program never leaves a truncated file. The file stays
// as the user made it: a link is rewritten at its target, and the new file
// keeps the old one's permissions.
FileReplace replaceFile(const std::string& path, const std::string& content);
// Opens a file for reading in binary mode; nullptr when it cannot be opened
// or is not a regular file (a FIFO would block the start until someone
// wrote to it, a device is no settings file).
std::FILE* openFileForReading(const std::string& path);

// ---- serial port -----------------------------------------------------------

constexpr int NO_PORT = -1;

// Modem status bits as the program tests them.
constexpr uint32_t LINE_CTS = 0x10;
constexpr uint32_t LINE_DSR = 0x20;
constexpr uint32_t LINE_RING = 0x40;
constexpr uint32_t LINE_CARRIER = 0x80;

// The line settings the program reads, changes and applies.
struct PortSettings {
    uint32_t baudRate = 9600;
    uint8_t byteSize = 8;
    uint8_t parity = 0;      // 0 none
    uint8_t stopBits = 0;    // 0 one stop bit
    uint8_t dtrControl = 1;  // 0 off, 1 on, 2 handshake
    uint8_t rtsControl = 1;  // 0 off, 1 on, 2 handshake
    bool binary = true;      // raw bytes, no translation
    bool outX = false;       // XON/XOFF on output
    bool inX = false;        // XON/XOFF on input
};

// Opens COM<number> (1..8) exclusively; NO_PORT when it cannot be opened.
int openPort(int number);
bool getPortSettings(int port, PortSettings& settings);
bool setPortSettings(int port, const PortSettings& settings);
// Writes will be followed by waitTxEmpty (the transmit-empty event).
bool setTxEmptyEvent(int port);
// Reads return at once with what has arrived.
bool setReadsImmediate(int port);
// Bytes that have arrived, at most max; 0 when none; -1 on failure.
int readPort(int port, uint8_t* buffer, int max);
// Writes all bytes; the count written or -1 on failure.
int writePort(int port, const uint8_t* data, int count);
// Returns when the last byte written has left the port; false on failure and
// when it has not left after a few seconds (a wedged transmitter).
bool waitTxEmpty(int port);
// Waits until a byte has arrived or timeoutMs has passed: 1 bytes waiting,
// 0 time-out, -1 failure. Never spins.
int waitReadable(int port, uint32_t timeoutMs);
// CTS, DSR, RING and carrier as LINE_* bits.
bool modemStatus(int port, uint32_t& lines);
void closePort(int port);

// ---- end ------------------------------------------------------------------------

// Restores the console and ends the program with the exit code.
[[noreturn]] void endProgram(int exitCode);
