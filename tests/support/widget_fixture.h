// The terminal's widgets (menus, editors) on their own, connected to the
// simulated controller: no periodic tasks and no Info screen run unless a
// test installs stand-ins; the program's own hooks come back afterwards.
#pragma once

#include "support/connected_fixture.h"
#include "support/tone_log.h"
#include "panel/front_panel.h"
#include "panel/hooks.h"

#include <string>
#include <vector>

// The hooks the program installed, taken before any test replaces them.
inline const TerminalHooks& installedHooks() {
    static const TerminalHooks installed = terminalHooks;
    return installed;
}

class WidgetTest : public ConnectedTest {
protected:
    void SetUp() override {
        installedHooks();
        terminalHooks = TerminalHooks{};
        ConnectedTest::SetUp();
    }
    void TearDown() override {
        terminalHooks = installedHooks();
        ConnectedTest::TearDown();
    }

    // Keys one second apart from t = 1 s; the piece runs on the front panel.
    static int runWithKeys(const std::vector<std::string>& keys, const std::function<void()>& piece) {
        for (size_t i = 0; i < keys.size(); ++i) virt::keysAt(1000 * (i + 1), keys[i]);
        return run([&] {
            drawPanel(9);
            piece();
        });
    }
    static std::string displayLine(int n) { return cells(12, 6 + n, 16); }
    static std::vector<std::string> tonesBut(const std::string& skipped) {
        std::vector<std::string> t;
        for (const std::string& name : toneLog.played)
            if (name != skipped) t.push_back(name);
        return t;
    }
};
