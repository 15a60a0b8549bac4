// Identification of the connected controller: model, firmware version,
// device name and the drain flag, then its settings memory.
#include "connect/identification.h"

#include "link/packet.h"
#include "link/transactions.h"
#include "panel/keyboard_state.h"
#include "console/message_box.h"

namespace {
constexpr uint8_t COMMAND_REGISTER = 0;
constexpr uint16_t IDENTIFY_REQUEST = 0x2B00;
constexpr uint8_t PRESENT = 0x80;
constexpr uint8_t FIRMWARE_BITS = 0x1F;
// Controllers that report version 0 behave as version 14.
constexpr uint8_t FIRMWARE_UNREPORTED = 14;
constexpr uint8_t INPUTS_REGISTER = 3;
constexpr uint16_t DRAIN_HIDDEN_BIT = 0x0080;
}  // namespace

void identifyDevice() {
    keyboardState.hotkeyTarget = 0;
    keyboardState.infoAllowed = true;
    // The first request of every connection starts with a sync burst.
    linkState.linkSynchronised = false;

    // The reply is checked against the firmware version in force until now;
    // the new one is known only from it.
    const uint8_t identification = writeRegister(COMMAND_REGISTER, IDENTIFY_REQUEST);
    deviceIdentity.deviceModel = identification >> 5;
    if ((identification & PRESENT) == 0) messageBox("kein Geraet angeschlossen", BOX_FATAL | BOX_CLOSE_PORT | BOX_ERROR);

    deviceIdentity.firmwareVersion = identification & FIRMWARE_BITS;
    if (deviceIdentity.firmwareVersion == 0) {
        deviceIdentity.firmwareVersion = FIRMWARE_UNREPORTED;
        // No name is read: the previous caller's must not stand for this one.
        deviceIdentity.deviceName.clear();
    } else {
        std::string name;
        readTextBlock(0, name);
        deviceIdentity.deviceName = deviceNameOf(name);
    }

    loadSettings();

    // The KRT03VEL has no such flag; an earlier connection's value stays.
    if (deviceIdentity.deviceModel != MODEL_KRT03VEL && (readRegister(INPUTS_REGISTER) & DRAIN_HIDDEN_BIT))
        deviceIdentity.drainHidden = true;
}
