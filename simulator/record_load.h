// A settings record loaded into the simulated controller: its model,
// firmware and name, and the registers and clock memory the record was
// rendered from, so the terminal sees the recorded controller.
#pragma once

#include "controller.h"
#include "record_file.h"

#include <cstdint>

namespace sim {

// Model, firmware and name into a configuration, before the controller is made.
void configureFromRecord(ControllerConfig& config, const record::SettingsRecord& r);
// Registers and clock bytes of the record into the controller; the living
// pool no longer changes the registers the record holds.
void loadRecord(Controller& controller, const record::SettingsRecord& r, uint64_t now);

}  // namespace sim
