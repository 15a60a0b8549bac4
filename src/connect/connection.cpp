// connectDevice: the modem probe with its initialisation strings, then the
// path that fits what answered. Also the exit path's modem hang-up.
#include "connect/connection.h"

#include "connect/cable_handshake.h"
#include "connect/line_entry.h"
#include "connect/modem_dialogue.h"
#include "link/serial_line.h"
#include "session/startup_state.h"
#include "link/packet.h"
#include "platform/platform.h"
#include "platform/state_reset.h"
#include "console/message_box.h"

#include <string>

namespace {
// Tried in turn when the modem rejects the configured string; the first is
// the default string.
constexpr const char* FIRST_BUILT_IN_INIT = DEFAULT_MODEM_INIT;
constexpr const char* SECOND_BUILT_IN_INIT = "ATQ0V1E0L2M1&K0%C0\\N0S0=0";
// Only plausible command characters go to the modem.
constexpr std::string_view INIT_CHARACTERS = "!#-Za-z\\";
constexpr uint32_t INIT_ANSWER_WAIT_MS = 3000;
constexpr int ANSWER_LIMIT = 255;

void sendInitString() {
    std::string command;
    filterChars(startup.settings.modemInitString, command, INIT_STRING_CAPACITY, INIT_CHARACTERS);
    if (command.empty()) command = DEFAULT_MODEM_INIT;
    writeStep(command, "Modem_Ini_String");
    writeStep("\r\n", "Modem_Ini_Abschluss");
    waitSentStep("Modem_Ini_String");
}

// Sends the initialisation string until the modem no longer rejects it and
// returns the last answer: "" when nothing answered (no modem attached).
std::string probeModem() {
    int attempt = 0;
    std::string answer;
    for (;;) {
        sendInitString();
        // The first banner goes before anything can fail, so it needs no
        // screenSaved.
        if (attempt == 0) messageBox("suche Gerät oder Modem\n  bitte warten ...", 0);
        sleepMs(INIT_ANSWER_WAIT_MS);
        if (attempt == 0) restoreScreen();
        answer = readArrivedStep(ANSWER_LIMIT, "Modem_Ini_String");
        if (answer.empty() || !containsText(answer, "RROR")) break;

        if (attempt == 0) {
            showWaitBanner("versuche Modem Initialisierungsstring\nzu ermitteln, bitte warten ...");
            startup.settings.modemInitString = FIRST_BUILT_IN_INIT;
            attempt = 1;
        } else if (attempt == 1) {
            startup.settings.modemInitString = SECOND_BUILT_IN_INIT;
            attempt = 2;
        } else {
            restoreScreen();
            // Every further rejection asks again.
            if (!editLine(startup.settings.modemInitString, INIT_STRING_CAPACITY,
                          "Fehler bitte Initstring prüfen <ESC> zum abbrechen"))
                messageBox("Modem hat Fehler beim initialisieren gemeldet\n"
                           "Verbindung zum Gerät konnte nicht hergestellt werden",
                           0xF0);
        }
    }
    if (attempt != 0) restoreScreen();
    return answer;
}
}  // namespace

bool connectDevice() {
    linkState.modemLink = false;
    linkState.linkSynchronised = false;

    const std::string answer = probeModem();
    if (answer.empty() || !containsText(answer, "OK")) {
        cableHandshake();
        return true;
    }
    if (session.serverMode) return answerCall();
    dialController();
    return true;
}

void hangUpModem() {
    showWaitBanner("Modem legt jetzt auf");
    sendHangUp("Modem Commandmodus");
    restoreScreen();
}
