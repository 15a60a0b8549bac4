// A program connected by cable to the simulated controller, identified and
// ready for its menus: for scenario tests of the connected screens that
// start in the middle of the program rather than at its entry.
#pragma once

#include "link/packet.h"
#include "link/transactions.h"
#include "session/session.h"
#include "support/program_fixture.h"
#include "support/sim_peer.h"
#include "panel/keyboard_state.h"

#include <algorithm>
#include <functional>
#include <memory>

class ConnectedTest : public ProgramTest {
protected:
    struct Rig {
        explicit Rig(const sim::EquipmentConfig& config) : equipment(config) {}
        sim::Equipment equipment;
        test::SimPeer peer{equipment};
    };
    std::unique_ptr<Rig> rig;

    // A fresh program and controller for each case of a table. The
    // controller's pool stands still unless lively.
    void connectTo(int model = sim::MODEL_VELMORA, int firmware = 20, bool lively = false) {
        TearDown();
        SetUp();
        sim::EquipmentConfig config;
        config.controller.model = model;
        config.controller.firmware = firmware;
        config.controller.lively = lively;
        rig = std::make_unique<Rig>(config);
        rig->equipment.port().enterDataMode(0);
        virt::setTimeLimit(3u * 3600u * 1000u);
        virt::attachPort(1, &rig->peer);
        session.portHandle = openPort(1);
        deviceIdentity.deviceModel = static_cast<uint8_t>(model);
        deviceIdentity.firmwareVersion = static_cast<uint8_t>(firmware);
        linkState.cableLink = true;
        keyboardState.infoAllowed = true;
    }

    sim::Controller& controller() { return rig->equipment.controller(); }

    // The exit code when the piece ended the program, -1 when it returned.
    static int run(const std::function<void()>& piece) { return virt::runPiece(piece); }

    // Command-register writes with this value.
    long commandsSent(uint16_t value) {
        const auto& c = controller().commands();
        return std::count(c.begin(), c.end(), value);
    }
    // Registers read (command 0 requests), in order.
    std::vector<uint8_t> registersRead() {
        std::vector<uint8_t> regs;
        for (const sim::Request& r : controller().requests())
            if (r.frame[0] == 0x00) regs.push_back(r.frame[1]);
        return regs;
    }
};
