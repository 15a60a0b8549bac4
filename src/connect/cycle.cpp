// The connection cycle: connect, show the connection line, save typed-in
// settings, identify the controller and hand over to the main loop.
#include "connect/cycle.h"

#include "connect/connection.h"
#include "connect/identification.h"
#include "connect/settings_save.h"
#include "connect/startup.h"
#include "link/packet.h"
#include "platform/platform.h"
#include "terminal/console.h"

namespace {
// Until the main loop exists the hand-over ends the program the way its
// exit path does: a modem link is hung up, the port closed, exit code 1.
[[noreturn]] void handOverToMainLoop() {
    if (linkState.modemLink) hangUpModem();
    if (session.portHandle != NO_PORT) closePort(session.portHandle);
    session.portHandle = NO_PORT;
    endProgram(1);
}
}  // namespace

void runConnectionCycle() {
    for (;;) {
        // Outside server mode this succeeds or ends the program; in server
        // mode a missed call returns false and the modem is probed again.
        while (!connectDevice()) {
        }
        gotoXY(2, 1);
        consoleText("Verbindung über " + portName(startup.portNumber) + " seit 0:00:00       ");
        connectionTimes.connectStart = connectionTimes.lastKeyTime = timeMs();
        if (startup.settingsEdited) saveTypedSettings();
        identifyDevice();
        handOverToMainLoop();
    }
}
