// The cable handshake.
#include "connect/cable_handshake.h"

#include "session/startup_state.h"
#include "link/cable_lines.h"
#include "link/packet.h"
#include "link/serial_line.h"
#include "platform/platform.h"
#include "console/console.h"
#include "console/message_box.h"

namespace {
constexpr uint32_t ANSWER_WAIT_MS = 1000;
constexpr int ANSWER_LIMIT = 246;
}  // namespace

void cableHandshake() {
    // Server mode needs a modem to take the calls.
    if (session.serverMode) messageBox("im Servermodus Modem nicht erkannt", 0xF0);

    writeStep(RING_TO_CONTROLLER, "RING");
    waitSentStep("RING");
    sleepMs(ANSWER_WAIT_MS);
    const std::string answer = readArrivedStep(ANSWER_LIMIT, "RING");
    // Any answer with "TA" counts: the "A" of "ATA" may be lost while the
    // controller's line wakes up.
    if (!containsText(answer, "TA")) messageBox("Direktverbindung zum Gerät konnte nicht hergestellt werden", 0x70);

    linkState.cableLink = true;
    writeStep(CONNECT_TO_CONTROLLER, "CONNECT");
    waitSentStep("CONNECT");
    gotoXY(2, 2);
    consoleText("Kabelverbindung zum Gerät");
}
