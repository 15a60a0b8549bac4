// A menu branch of the connected program against the simulated controller:
// the display settings and the settings copy as a connection leaves them,
// and what the branch left on the wire (register writes, clock writes,
// commands) for the tests to compare with their tables.
#pragma once

#include "link/transactions.h"
#include "monitor/periodic_tasks.h"
#include "support/display_log.h"
#include "support/tone_log.h"
#include "support/widget_fixture.h"
#include "panel/front_panel.h"
#include "panel/hooks.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

constexpr uint8_t EXPERT = 0x04;      // display settings: the expert mode
constexpr uint8_t KEY_SOUNDS = 0x08;  // display settings: the tones play
constexpr uint16_t REDRAWN = 0x2A00;

class BranchTest : public WidgetTest {
protected:
    void fresh(int model = 4, int firmware = 20, uint8_t settings = EXPERT | KEY_SOUNDS) {
        connectTo(model, firmware);
        settingsMemory.displaySettings = settings;
        controller().setClockByte(13, settings, 0);
        // The copy as the connection read it.
        for (uint8_t i = 0; i < 4; ++i)
            settingsMemory.settingsBytes[i] = controller().clockByte(static_cast<uint8_t>(8 + i), 0);
        clearDisplayLog();
    }
    // The program's periodic tasks, so that the cached status comes from
    // the controller as it does in the program; the display is recorded.
    void realPeriodicTasks() {
        clearDisplayLog();
        terminalHooks.periodicTasks = [] {
            recordDisplay();
            handle_timed_activities();
        };
        terminalHooks.periodicTasksDueIn = installedHooks().periodicTasksDueIn;
    }
    // With keys scripted by the test itself.
    static int runOnPanel(void (*piece)()) {
        return run([&] {
            drawPanel(9);
            piece();
        });
    }

    // Register writes other than to the command register, in order.
    std::vector<std::pair<uint8_t, uint16_t>> writes() {
        std::vector<std::pair<uint8_t, uint16_t>> w;
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x02 && r.frame[1] != 0)
                w.push_back({r.frame[1], static_cast<uint16_t>(r.frame[2] << 8 | r.frame[3])});
        return w;
    }
    // Clock writes, address and value, in order.
    std::vector<std::pair<uint8_t, uint8_t>> clockWrites() {
        std::vector<std::pair<uint8_t, uint8_t>> w;
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x03) w.push_back({r.frame[1], r.frame[3]});
        return w;
    }
    // Commands other than the redraw command.
    std::vector<uint16_t> commands() {
        std::vector<uint16_t> c;
        for (uint16_t v : controller().commands())
            if (v != REDRAWN) c.push_back(v);
        return c;
    }
    // When the command was first written; 0 when never.
    uint64_t timeOfCommand(uint16_t value) {
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x02 && r.frame[1] == 0 && (r.frame[2] << 8 | r.frame[3]) == value) return r.time;
        return 0;
    }
    static bool played(const char* tone) {
        return std::find(toneLog.played.begin(), toneLog.played.end(), tone) != toneLog.played.end();
    }
};
