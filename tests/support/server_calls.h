// Server mode from the program's entry against the simulated modem whose
// controller calls every minute, given up (with a key) while the program
// waits for the third call.
#pragma once

#include "support/program_fixture.h"
#include "support/sim_peer.h"

#include <memory>

namespace test {

struct ServerCalls {
    std::unique_ptr<sim::Equipment> equipment;
    std::unique_ptr<SimPeer> peer;
    int exitCode = -1;
};

// The working directory must be set (ProgramTest); writes its ini.
inline ServerCalls runTwoServerCalls(const std::string& directory) {
    sim::EquipmentConfig config;
    config.attachment = sim::Attachment::Modem;
    config.callIntervalMs = 60000;
    config.controller.lively = false;
    ServerCalls run;
    run.equipment = std::make_unique<sim::Equipment>(config);
    run.peer = std::make_unique<SimPeer>(*run.equipment);
    std::ofstream(directory + "/fernwartung.ini", std::ios::binary) << "1\n\n\n\n";
    virt::keysWheneverScreenShows("2 Anrufe", "x");
    virt::keysWheneverScreenShows("zum beenden eine Taste drücken", " ");
    virt::attachPort(1, run.peer.get());
    run.exitCode = runProgram({"/s"});
    return run;
}

}  // namespace test
