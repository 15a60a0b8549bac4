// The connection cycle: connect, show the connection line, save typed-in
// settings, identify the controller and hand over to the main loop; in
// server mode, call after call.
#include "program/cycle.h"

#include "connect/connection.h"
#include "connect/identification.h"
#include "connect/settings_save.h"
#include "link/packet.h"
#include "platform/platform.h"
#include "console/console.h"
#include "program/main_loop.h"
#include "session/startup_state.h"

void connectAndIdentify() {
    // Outside server mode this succeeds or ends the program; in server
    // mode a missed call returns false and the modem is probed again.
    while (!connectDevice()) {
    }
    gotoXY(2, 1);
    consoleText("Verbindung über " + portName(startup.portNumber) + " seit 0:00:00       ");
    connectionTimes.connectStart = connectionTimes.lastKeyTime = timeMs();
    if (startup.settingsEdited) saveTypedSettings();
    identifyDevice();
}

void runConnectionCycle() {
    for (;;) {
        connectAndIdentify();
        // Returns only in server mode, to wait for the next call.
        runMainLoop();
        if (!session.serverMode) endProgram(1);
    }
}
