// The virtual backend: virtual clock, scripted keyboard, serial ports wired to
// simulated equipment, the screen grid only, and the program's end as an
// exception.
#include "platform/virtual/virtual_platform.h"

#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/state_reset.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <deque>
#include <utility>

namespace virt {
namespace {

// Ports are indexed by their number 1 to 8. A port must exist (attachPort or busyPort) and not be
// busy before openPort accepts it. Lines is the modem status reported when no peer is attached.
struct Port {
    bool exists = false;
    bool busy = false;
    bool open = false;
    SerialPeer* peer = nullptr;
    uint32_t lines = 0;
    std::deque<uint8_t> received;  // arrived, not yet read by the program
    // The virtual time from which workingPort refuses that kind of call, one entry per PortCall;
    // NEVER keeps the call working.
    std::array<uint64_t, 3> failFrom{NEVER, NEVER, NEVER};  // by PortCall
    ::PortSettings settings{};
};

// A step fires either once virtual time reaches time or once the screen text contains screenText.
// Steps fire strictly in order, so a due step still waits behind an earlier one that is not.
struct KeyStep {
    bool atTime = false;
    uint64_t time = 0;
    std::string screenText;  // UTF-8
    std::string keys;
};

struct StandingKeys {
    std::string screenText;  // UTF-8
    std::string keys;
    // Cleared again while the text is not shown, so the keys are typed once for each time the text
    // appears.
    bool fired = false;  // typed for this showing of the text
};

struct VirtualState {
    uint64_t now = 0;
    // One hour of virtual time in milliseconds; advanceTo throws VirtualTimeout when asked to go
    // past it.
    uint64_t limit = 3600u * 1000u;
    // Index 0 is never opened, since openPort and portOf accept only numbers 1 to 8.
    std::array<Port, 9> ports{};
    std::deque<KeyStep> script;
    std::vector<StandingKeys> standing;
    std::deque<int> keys;
    bool inputEnded = false;
    bool withoutScreen = false;  // runWithoutScreen: no key is waited for
    std::string workingDirectory = "/tmp";
    LocalDateTime localStart{2026, 3, 1, 12, 0, 0, 7};
    std::string plain;
    int beeps = 0;
    std::vector<std::string> reports;
    std::vector<std::string> history;
    std::function<void(uint64_t, const std::string&)> screenWatcher;
    ScreenCells lastFlushed{};
    bool anyFlush = false;
    std::vector<Sleep> sleeps;
    std::vector<Sleep> keyWaits;
    std::string cachedText;
    ScreenCells cachedCells{};
    bool cacheValid = false;
};

VirtualState state;

// The text is rebuilt only when the 2000 cells differ from the cached copy, so the repeated checks
// in fireKeys cost one array comparison each.
const std::string& currentScreenText() {
    if (!state.cacheValid || !(state.cachedCells == screen.cells)) {
        state.cachedCells = screen.cells;
        state.cachedText = screenText();
        state.cacheValid = true;
    }
    return state.cachedText;
}

// The standing keys are typed only while the program waits, as a user
// types at what he sees; a mere poll for a key does not let them in.
void fireKeys(bool waiting = true) {
    // Script steps fire whether or not the program is waiting, and may fire one after another in
    // the same call while each is due.
    while (!state.script.empty()) {
        const KeyStep& step = state.script.front();
        bool due = step.atTime ? state.now >= step.time
                               : currentScreenText().find(step.screenText) != std::string::npos;
        if (!due) break;
        for (char c : step.keys) state.keys.push_back(static_cast<uint8_t>(c));
        state.script.pop_front();
    }
    // Standing keys come in only while the program waits with nothing queued, and at most one
    // entry fires per call because of the return below.
    if (!waiting || !state.keys.empty()) return;
    for (StandingKeys& standing : state.standing) {
        const bool shown = currentScreenText().find(standing.screenText) != std::string::npos;
        if (shown && !standing.fired) {
            for (char c : standing.keys) state.keys.push_back(static_cast<uint8_t>(c));
            standing.fired = true;
            return;
        }
        if (!shown) standing.fired = false;
    }
}

// The limit is checked before time moves, so a target past it throws while now still shows where
// the program was stuck. Time never goes backwards.
void advanceTo(uint64_t target) {
    if (target > state.limit)
        throw VirtualTimeout("virtual time limit reached at " + std::to_string(state.now) +
                             " ms; the screen shows:\n" + screenText());
    if (target > state.now) state.now = target;
    fireKeys();
}

Port* portOf(int handle) {
    if (handle < 1 || handle > 8 || !state.ports[handle].open) return nullptr;
    return &state.ports[handle];
}

// The open port, unless the call has been made to fail by now.
Port* workingPort(int handle, PortCall call) {
    Port* port = portOf(handle);
    // With failFrom for Read set to 500, reads work at 499 ms and return -1 from 500 ms on.
    if (port && state.now >= port->failFrom[static_cast<size_t>(call)]) return nullptr;
    return port;
}

// The peer is asked in 256-byte chunks; a chunk shorter than the buffer means it has nothing more
// to give now.
void pullFromPeer(Port& port) {
    if (!port.peer) return;
    uint8_t buffer[256];
    for (;;) {
        size_t n = port.peer->transmit(buffer, sizeof buffer, state.now);
        port.received.insert(port.received.end(), buffer, buffer + n);
        if (n < sizeof buffer) return;
    }
}

// The next time a timed key step fires, NEVER when the script waits for the
// screen or is empty.
uint64_t nextKeyTime() {
    // A step whose time has already passed yields now, so advanceTo fires it without moving the
    // clock.
    if (state.script.empty() || !state.script.front().atTime) return NEVER;
    return std::max(state.script.front().time, state.now);
}

}  // namespace

// The backend's own state is reset first, then every registered unit, the screen grid among them.
void reset() {
    state = VirtualState{};
    resetProgramState();
}

// Ports.at throws std::out_of_range for numbers above 8; number 0 is accepted here but openPort
// never opens it.
void attachPort(int number, SerialPeer* peer, uint32_t linesWithoutPeer) {
    Port& port = state.ports.at(number);
    port.exists = true;
    port.busy = false;
    port.peer = peer;
    port.lines = linesWithoutPeer;
}

void busyPort(int number) {
    Port& port = state.ports.at(number);
    port.exists = true;
    port.busy = true;
}

void failPortCall(int number, PortCall call, uint64_t from) {
    state.ports.at(number).failFrom[static_cast<size_t>(call)] = from;
}

void keysAt(uint64_t time, const std::string& keys) {
    state.script.push_back(KeyStep{true, time, {}, keys});
}

void keysWhenScreenShows(const std::string& utf8Text, const std::string& keys) {
    state.script.push_back(KeyStep{false, 0, utf8Text, keys});
}

void keysWheneverScreenShows(const std::string& utf8Text, const std::string& keys) {
    state.standing.push_back(StandingKeys{utf8Text, keys});
}

void endKeyInput() { state.inputEnded = true; }
void setWorkingDirectory(const std::string& path) { state.workingDirectory = path; }
void setLocalTime(const LocalDateTime& start) { state.localStart = start; }
void setTimeLimit(uint64_t ms) { state.limit = ms; }

// Returns the exit code passed to endProgram, or -1 when the piece returns normally. Any other
// exception, VirtualTimeout among them, leaves without this flush.
int runPiece(const std::function<void()>& piece) {
    try {
        piece();
    } catch (const ProgramExit& exit) {
        flushScreen();
        return exit.code;
    }
    flushScreen();
    return -1;
}

uint64_t now() { return state.now; }
std::string plainOutput() { return state.plain; }
int beepCount() { return state.beeps; }
const std::vector<std::string>& headlessReports() { return state.reports; }
std::string windowTitle() { return screen.title; }
const std::vector<std::string>& screenHistory() { return state.history; }
void watchScreen(std::function<void(uint64_t, const std::string&)> watcher) { state.screenWatcher = std::move(watcher); }
const std::vector<Sleep>& sleeps() { return state.sleeps; }
const std::vector<Sleep>& keyWaits() { return state.keyWaits; }
bool portOpen(int number) { return number >= 1 && number <= 8 && state.ports[number].open; }
::PortSettings portSettings(int number) { return state.ports.at(number).settings; }

}  // namespace virt

using virt::state;

uint32_t timeMs() { return static_cast<uint32_t>(state.now); }

void sleepMs(uint32_t ms) {
    flushScreen();
    // The record stops growing at 100000 entries, while time still advances for each sleep.
    if (state.sleeps.size() < 100000) state.sleeps.push_back({state.now, ms});
    virt::advanceTo(state.now + ms);
}

// Calendar arithmetic of the standard library, the same on every host.
LocalDateTime localNow() {
    using namespace std::chrono;
    // The clock is localStart plus whole seconds of virtual time: a start of 12:00:00 with now at
    // 90500 ms gives 12:01:30.
    const sys_days start = year{state.localStart.year} / state.localStart.month / state.localStart.day;
    const sys_seconds when = start + hours{state.localStart.hour} + minutes{state.localStart.minute} +
                             seconds{state.localStart.second + static_cast<int64_t>(state.now / 1000)};
    const sys_days day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{when - day};
    // The C encoding counts Sunday as 0; the returned weekday maps it to 7, giving Monday 1
    // through Sunday 7.
    const unsigned weekday = std::chrono::weekday{day}.c_encoding();
    return LocalDateTime{static_cast<int>(date.year()),
                         static_cast<int>(static_cast<unsigned>(date.month())),
                         static_cast<int>(static_cast<unsigned>(date.day())),
                         static_cast<int>(time.hours().count()),
                         static_cast<int>(time.minutes().count()),
                         static_cast<int>(time.seconds().count()),
                         weekday == 0 ? 7 : static_cast<int>(weekday)};
}

void beep() { ++state.beeps; }

// Passes false, so only script steps can make a key wait here; standing keys need a real wait.
bool keyWaiting() {
    flushScreen();
    virt::fireKeys(false);
    return !state.keys.empty();
}

bool waitForKey(uint32_t ms) {
    flushScreen();
    if (state.keyWaits.size() < 100000) state.keyWaits.push_back({state.now, ms});
    const uint64_t deadline = state.now + ms;
    for (;;) {
        virt::fireKeys();
        if (!state.keys.empty()) return true;
        if (state.now >= deadline) return false;
        // With now 1000, ms 500 and a timed step at 1200, time jumps to 1200, the step fires and
        // the wait returns true. A step waiting for the screen gives NEVER, so time jumps straight
        // to the deadline.
        virt::advanceTo(std::min(virt::nextKeyTime(), deadline));
    }
}

int readKeyByte() {
    flushScreen();
    for (;;) {
        virt::fireKeys();
        if (!state.keys.empty()) {
            int key = state.keys.front();
            state.keys.pop_front();
            return key;
        }
        // After endKeyInput, an empty queue reads as byte 27 every time.
        if (state.inputEnded) return 27;
        uint64_t next = virt::nextKeyTime();
        // With no timed step ahead, the target lies past the limit, so a read that no script can
        // answer ends in VirtualTimeout.
        virt::advanceTo(next == virt::NEVER ? state.limit + 1 : next);
    }
}

// Only the low byte is kept, and it goes to the front so it is read before anything already
// queued.
void unreadKey(int key) { state.keys.push_front(key & 0xFF); }
bool keyInputEnded() { return (state.inputEnded || state.withoutScreen) && state.keys.empty(); }
void runWithoutScreen() { state.withoutScreen = true; }

bool setWindowTitle(const std::string& title) {
    screen.title = title;
    return true;
}
bool openScreen() { return true; }
bool openKeyboard() { return true; }

// An unchanged grid is not recorded again. History keeps the last 64 distinct flushes, and the
// watcher sees each with the virtual time.
void flushScreen() {
    if (state.anyFlush && state.lastFlushed == screen.cells) return;
    state.anyFlush = true;
    state.lastFlushed = screen.cells;
    state.history.push_back(virt::currentScreenText());
    if (state.history.size() > 64) state.history.erase(state.history.begin());
    if (state.screenWatcher) state.screenWatcher(state.now, virt::currentScreenText());
}

void printPlain(const std::string& text) { state.plain += text; }
// Every report is kept, as the real program would write it headless.
void reportHeadless(const std::string& utf8Text) { state.reports.push_back(utf8Text); }
std::string currentDirectory() { return state.workingDirectory; }
void guardStandardStreams() {}  // the tests' own streams stay as they are

int openPort(int number) {
    if (number < 1 || number > 8) return NO_PORT;
    virt::Port& port = state.ports[number];
    // A second open of a port already open fails, as does a busy one. The handle returned is the
    // port number itself.
    if (!port.exists || port.busy || port.open) return NO_PORT;
    port.open = true;
    port.received.clear();
    return number;
}

bool getPortSettings(int handle, PortSettings& settings) {
    virt::Port* port = virt::portOf(handle);
    if (!port) return false;
    settings = port->settings;
    return true;
}

bool setPortSettings(int handle, const PortSettings& settings) {
    virt::Port* port = virt::portOf(handle);
    if (!port) return false;
    port->settings = settings;
    return true;
}

// Both only confirm that the handle is open; a failing call set by failPortCall does not affect
// them.
bool setTxEmptyEvent(int handle) { return virt::portOf(handle) != nullptr; }
bool setReadsImmediate(int handle) { return virt::portOf(handle) != nullptr; }

int readPort(int handle, uint8_t* buffer, int max) {
    virt::Port* port = virt::workingPort(handle, virt::PortCall::Read);
    if (!port) return -1;
    virt::pullFromPeer(*port);
    int n = 0;
    while (n < max && !port->received.empty()) {
        buffer[n++] = port->received.front();
        port->received.pop_front();
    }
    return n;
}

int writePort(int handle, const uint8_t* data, int count) {
    virt::Port* port = virt::workingPort(handle, virt::PortCall::Write);
    if (!port) return -1;
    // The count is returned also without a peer, so the bytes are accepted and dropped.
    if (port->peer && count > 0) port->peer->receive(data, static_cast<size_t>(count), state.now);
    return count;
}

bool waitTxEmpty(int handle) { return virt::workingPort(handle, virt::PortCall::TxWait) != nullptr; }

int waitReadable(int handle, uint32_t timeoutMs) {
    // Uses portOf, not workingPort, so a failing Read does not make this wait fail.
    virt::Port* port = virt::portOf(handle);
    if (!port) return -1;
    flushScreen();
    uint64_t deadline = state.now + timeoutMs;
    for (;;) {
        virt::pullFromPeer(*port);
        if (!port->received.empty()) return 1;
        if (state.now >= deadline) return 0;
        uint64_t next = port->peer ? port->peer->nextEvent(state.now) : virt::NEVER;
        // A peer reporting an event at or before now still moves time on by 1 ms, so the loop
        // always reaches the deadline.
        if (next <= state.now) next = state.now + 1;
        virt::advanceTo(std::min(next, deadline));
    }
}

bool modemStatus(int handle, uint32_t& lines) {
    virt::Port* port = virt::portOf(handle);
    if (!port) return false;
    // An attached peer decides the lines at the current time; otherwise the fixed value given to
    // attachPort is reported.
    lines = port->peer ? port->peer->lines(state.now) : port->lines;
    return true;
}

// Received bytes are dropped on close, and closing a handle that is not open does nothing.
void closePort(int handle) {
    virt::Port* port = virt::portOf(handle);
    if (port) {
        port->open = false;
        port->received.clear();
    }
}

void endProgram(int exitCode) {
    flushScreen();
    // Caught by runPiece, which returns its code; the screen is flushed first so the last picture
    // is recorded.
    throw virt::ProgramExit{exitCode};
}
