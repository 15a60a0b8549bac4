// The test backend: the program runs on a virtual clock that moves only when
// the program sleeps or waits, and then jumps to the next event (a byte from
// the attached equipment, a scripted key, the deadline). Keys come from a
// script, serial ports are wired to simulated equipment, the screen is only
// the grid, and the end of the program is caught with its exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace virt {

constexpr uint64_t NEVER = std::numeric_limits<uint64_t>::max();

// What is attached to a virtual serial port (the controller simulator, a
// modem, a script). Times are virtual milliseconds since the test began.
class SerialPeer {
public:
    virtual ~SerialPeer() = default;
    // Bytes the program has written, at time now.
    virtual void receive(const uint8_t* data, size_t count, uint64_t now) = 0;
    // Bytes that have reached the program's side by time now, at most max.
    virtual size_t transmit(uint8_t* buffer, size_t max, uint64_t now) = 0;
    // The earliest time after now at which the peer will have something to
    // transmit or will change its lines; NEVER when it waits for the program.
    virtual uint64_t nextEvent(uint64_t now) = 0;
    // Modem status bits (platform.h LINE_*) at time now.
    virtual uint32_t lines(uint64_t now) = 0;
};

// The program's end, thrown by endProgram and caught by runPiece.
struct ProgramExit {
    int code;
};

// The virtual time passed the test's limit: the program waited for something
// the test never provides.
struct VirtualTimeout : std::runtime_error {
    explicit VirtualTimeout(const std::string& what) : std::runtime_error(what) {}
};

// Fresh backend: time 0, blank keyboard script, no ports, no output. Also
// resets every unit of the program to its start values.
void reset();

// Port COM<number> exists. With a peer the port talks to it; without one it
// opens but nothing answers, and its lines are the given bits.
void attachPort(int number, SerialPeer* peer, uint32_t linesWithoutPeer = 0);
// The port exists but cannot be opened (in use by another program).
void busyPort(int number);
// From the time on, a call on the open port fails (a broken adapter; for
// TxWait also a transmitter that never empties, which the real backend gives
// up on).
enum class PortCall { Read, Write, TxWait };
void failPortCall(int number, PortCall call, uint64_t from);

// Keys: each step fires once, in order. atTime fires when the clock reaches
// the time; whenScreenShows fires when the grid (as UTF-8) contains the text.
void keysAt(uint64_t time, const std::string& keys);
void keysWhenScreenShows(const std::string& utf8Text, const std::string& keys);
// Besides the script: typed each time the text appears on the screen while
// the program waits, once per appearance (for a box or question that may
// come at any point).
void keysWheneverScreenShows(const std::string& utf8Text, const std::string& keys);
// Extended keys for the scripts: "\xE0" followed by the code.
inline const std::string KEY_UP = "\xE0\x48";
inline const std::string KEY_DOWN = "\xE0\x50";
inline const std::string KEY_LEFT = "\xE0\x4B";
inline const std::string KEY_RIGHT = "\xE0\x4D";
inline const std::string KEY_ESC = "\x1B";
inline const std::string KEY_ENTER = "\r";
inline const std::string KEY_BACKSPACE = "\b";
// Keyboard input has ended (standard input closed).
void endKeyInput();

void setWorkingDirectory(const std::string& path);
// The PC's local date and time at virtual time 0 (default 2026-03-01 12:00:00).
void setLocalTime(const LocalDateTime& start);
// Virtual time after which a wait throws VirtualTimeout (default 1 hour).
void setTimeLimit(uint64_t ms);

// Runs any piece of the program on the virtual backend; returns the exit
// code if it ended the program, -1 if it returned.
int runPiece(const std::function<void()>& piece);

uint64_t now();
// Text printed before the console was set up (usage).
std::string plainOutput();
int beepCount();
// The lines the program reported for an unattended run, oldest first.
const std::vector<std::string>& headlessReports();
std::string windowTitle();
// Copies of the grid taken at every flush the program made (every sleep and
// key poll), newest last, at most the last 64.
const std::vector<std::string>& screenHistory();
// Called at every flush that shows a changed grid, with the time and the
// grid as UTF-8: for a test that follows a whole run, beyond the history.
void watchScreen(std::function<void(uint64_t now, const std::string& utf8Screen)> watcher);
// Times at which the program slept, with the duration, for timing checks.
struct Sleep {
    uint64_t at;
    uint32_t ms;
};
const std::vector<Sleep>& sleeps();
// The waits for a key (waitForKey), with their longest duration.
const std::vector<Sleep>& keyWaits();
// Ports currently open, and the line settings last applied to one.
bool portOpen(int number);
::PortSettings portSettings(int number);

}  // namespace virt
