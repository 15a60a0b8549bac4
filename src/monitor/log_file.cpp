// The log file of the Info screens.
#include "monitor/log_file.h"

#include "session/startup_state.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/state_reset.h"
#include "session/session.h"
#include "panel/display.h"
#include "console/message_box.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
struct LogState {
    std::FILE* file = nullptr;
};
LogState logState;

// A run that ended inside a test leaves no open file behind.
ResetRegistration resetLog([] {
    if (logState.file) std::fclose(logState.file);
    logState = LogState{};
});

constexpr uint8_t WRITE_FAILED = BOX_ERROR | BOX_CLOSE_PORT | BOX_FATAL;
constexpr uint8_t FILE_FAILED = WRITE_FAILED | BOX_NO_RESTART;
constexpr const char* LINE_END = "\r\n";  // written by us: no text mode here
constexpr int PANES = 7;
constexpr int PANE_WIDTH = 16;
constexpr int PANE_STRIDE = 20;

// Console byte (code page 437) to the Latin-1 byte the log holds.
char latin1(uint8_t c) {
    switch (c) {
        case 0x81: return '\xFC';
        case 0x84: return '\xE4';
        case 0x8E: return '\xC4';
        case 0x94: return '\xF6';
        case 0x99: return '\xD6';
        case 0x9A: return '\xDC';
        case 0xDB: return 'W';  // full block: an electrode in water
        case 0xE1: return '\xDF';
        case 0xF8: return '\xB0';
        default: return static_cast<char>(c);
    }
}

// Each write reaches the file at once, so a failure is seen where it
// happens and what was written before it stays.
bool put(const std::string& bytes) {
    if (bytes.empty()) return true;
    return std::fwrite(bytes.data(), 1, bytes.size(), logState.file) == bytes.size() && std::fflush(logState.file) == 0;
}

[[noreturn]] void closeAndFail(const char* text) {
    std::fclose(logState.file);
    logState.file = nullptr;
    messageBox(text, WRITE_FAILED);
    endProgram(1);  // not reached: the fatal box ends the program
}

std::string twoDigits(int v) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", v % 100);
    return buffer;
}
}  // namespace

void openLog() {
    logState.file = std::fopen(startup.logPath.c_str(), "ab");
    if (!logState.file) {
        messageBox("kann Logdatei Fernwartung.txt nicht erzeugen", FILE_FAILED);
        endProgram(1);
    }
    const LocalDateTime now = localNow();
    // The header is one line whatever the name holds.
    std::string name = deviceIdentity.deviceName;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const std::string pieces[] = {
        "******************** ",
        name,
        " ",
        twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second),
        "  ",
        twoDigits(now.day) + "." + twoDigits(now.month) + "." + twoDigits(now.year),
        " ******************",
        LINE_END,
    };
    for (const std::string& piece : pieces)
        if (!put(piece)) closeAndFail("beim schreiben von Logdatei Fernwartung.txt");
}

void logScreen() {
    std::string lines[2] = {std::string(139, ' '), std::string(138, ' ')};
    const int column = displayState.originColumn - 1;
    for (int j = 0; j < 2; ++j) {
        for (int k = 0; k < PANES; ++k) {
            const int row = displayState.originRow + 3 * k + j - 1;
            const std::string cells = screenRowBytes(row).substr(static_cast<size_t>(column), PANE_WIDTH);
            for (int i = 0; i < PANE_WIDTH; ++i)
                lines[j][static_cast<size_t>(PANE_STRIDE * k + i)] = latin1(static_cast<uint8_t>(cells[static_cast<size_t>(i)]));
        }
    }
    const std::string record = lines[0] + LINE_END + lines[1] + LINE_END + LINE_END;
    if (!put(record)) closeAndFail("beim schreiben der Logdatei Fernwartung.txt");
}

void closeLog() {
    if (!put(std::string(LINE_END) + LINE_END)) {
        messageBox("beim schreiben von Logdatei Fernwartung.txt", WRITE_FAILED);
        endProgram(1);
    }
    const int closed = std::fclose(logState.file);
    logState.file = nullptr;
    if (closed != 0) {
        messageBox("kann Logdatei Fernwartung.txt nicht schliessen", FILE_FAILED);
        endProgram(1);
    }
}
