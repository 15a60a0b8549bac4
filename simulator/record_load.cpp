// configureFromRecord and loadRecord.
#include "record_load.h"

namespace sim {

// Copies only the naming fields; registers and clock bytes need a built controller and go through
// loadRecord.
void configureFromRecord(ControllerConfig& config, const record::SettingsRecord& r) {
    config.model = r.model;
    config.firmware = r.firmware;
    config.name = r.deviceName;
}

void loadRecord(Controller& controller, const record::SettingsRecord& r, uint64_t now) {
    controller.setModel(r.model);
    controller.setFirmware(r.firmware);
    // Registers before clock memory, each pair applied as stored and in the record's order.
    for (const auto& [reg, value] : r.registers) controller.setRegister(reg, value);
    for (const auto& [address, value] : r.clock) controller.setClockByte(address, value, now);
}

}  // namespace sim
