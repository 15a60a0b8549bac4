// The Info screen against the simulated controller: a still pool whose panes
// do not change between passes, logging into the test's directory.
#pragma once

#include "session/startup_state.h"
#include "session/controller_status.h"
#include "support/connected_fixture.h"
#include "support/widget_fixture.h"
#include "panel/hooks.h"

#include <string>
#include <utility>
#include <vector>

class InfoScreenTest : public ConnectedTest {
protected:
    void SetUp() override {
        installedHooks();
        ConnectedTest::SetUp();
    }
    // A test may stand in for the periodic tasks; the program's come back.
    void TearDown() override {
        terminalHooks = installedHooks();
        ConnectedTest::TearDown();
    }

    // A still pool whose panes do not change between passes of one phase.
    void stillPool(int model = sim::MODEL_VELMORA) {
        connectTo(model);
        for (const auto& [reg, value] : std::vector<std::pair<uint8_t, uint16_t>>{
                 {3, 0xC000}, {4, 0x0000}, {6, 0x0000}, {7, 0x3606}, {37, 0}, {164, 0x0F03}, {167, 0}})
            controller().setRegister(reg, value);
        controllerStatus.statusFlags = 0xC0;
        controllerStatus.filterOff = controllerStatus.heatingOff = controllerStatus.solarOff = true;
        controllerStatus.clockHour = 7;
        controllerStatus.clockMinute = 5;
        // The controller's clock says the same, for the periodic tasks.
        controller().setClockByte(0, 0x00, 0);
        controller().setClockByte(1, 0x05, 0);
        controller().setClockByte(2, 0x07, 0);
        deviceIdentity.deviceName = "Testbad ";
        session.loggingEnabled = true;
        startup.logPath = directory + "/fernwartung.txt";
        virt::setLocalTime({2026, 12, 6, 7, 5, 9, 7});
    }
    // The system pane's first line in each logged record: which phase it was.
    std::vector<int> loggedPhases() {
        const std::string log = readFile("fernwartung.txt");
        std::vector<int> phases;
        for (size_t at = log.find("\r\n") + 2; at + 139 < log.size(); at += 139 + 2 + 138 + 4) {
            const std::string system = log.substr(at + 120, 16);
            if (system == "Testbad   -easy-") phases.push_back(1);
            else if (system == "VEL v2.0  Auto  ") phases.push_back(0);
            else break;
        }
        return phases;
    }
};
