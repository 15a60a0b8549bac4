// Fuzz target: any display text bytes, through the one character routine
// into the Info screen's seven 2 x 16 panes and from there into the log:
// nothing is written outside the panes' sixteen columns, and the log record
// made from them reads back as one pass of one closed session, whatever the
// controller sent.
//
// Input: texts separated by NUL bytes; text n starts on pane n / 2, line
// n % 2 (14 of them at most), and its control codes move where they move.
#include "log_reader.h"
#include "monitor/log_file.h"
#include "panel/display.h"
#include "platform/screen.h"
#include "platform/virtual/virtual_platform.h"
#include "session/session.h"
#include "session/startup_state.h"
#include "support/temp_directory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {
// Where the Info screen puts its panes.
constexpr int ORIGIN_COLUMN = 61;
constexpr int ORIGIN_ROW = 5;
constexpr int PANES = 7;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string logPath = [] {
        static const std::string directory = makeTempDirectory("fernwartung-fuzz-");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        });
        return directory + "/fernwartung.txt";
    }();
    virt::reset();
    setLcdOrigin(ORIGIN_COLUMN, ORIGIN_ROW);
    const ScreenCells before = screen.cells;

    size_t text = 0;
    moveLcd(0, 0);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (++text >= 2 * PANES) break;
            moveLcd(text % 2 ? 0x40 : 0, static_cast<uint8_t>(3 * (text / 2)));
            continue;
        }
        putLcdChar(data[i]);
    }
    // Only the sixteen display columns changed.
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            const bool display = column >= ORIGIN_COLUMN - 1 && column < ORIGIN_COLUMN - 1 + 16;
            const size_t at = static_cast<size_t>(row * SCREEN_COLUMNS + column);
            if (!display && !(screen.cells[at] == before[at])) std::abort();
        }

    startup.logPath = logPath;
    std::remove(startup.logPath.c_str());
    deviceIdentity.deviceName = "Fuzzbad ";
    openLog();
    logScreen();
    closeLog();
    std::ifstream in(startup.logPath, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    logbook::LogContents contents;
    logbook::readLog("fuzz.txt", log, contents);
    if (contents.sessions.size() != 1 || !contents.sessions[0].closed || contents.sessions[0].passes.size() != 1)
        std::abort();
    for (const logbook::Diagnostic& d : contents.diagnostics)
        if (d.skipped) std::abort();
    return 0;
}
