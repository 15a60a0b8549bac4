// The modem dialogue: the server-mode wait for a call, dialling, the wait for
// CONNECT with its countdown, settling of the line and the pin check.
#include "connect/modem_dialogue.h"

#include "connect/line_entry.h"
#include "link/serial_line.h"
#include "session/startup_state.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "platform/platform.h"
#include "console/console.h"
#include "console/message_box.h"
#include "platform/state_reset.h"

#include <algorithm>
#include <cstdint>
#include <string>

ConnectionState connectionState;

namespace {
ResetRegistration resetConnection([] { connectionState = ConnectionState{}; });

constexpr size_t RECEIVE_CAPACITY = 255;  // answers kept, as in the 256-byte buffer
constexpr size_t CONNECT_WAIT_LIMIT = 246;
constexpr uint32_t CONNECT_WAIT_MS = 99000;
// CONNECT was seen; its line end normally follows at once. A modem that
// never sends it must not hang the program.
constexpr uint32_t CONNECT_LINE_END_MS = 3000;
constexpr uint32_t AFTER_CONNECT_MS = 3000;
constexpr uint32_t QUIET_FIRST_MS = 3000;
constexpr uint32_t QUIET_AFTER_BYTE_MS = 1000;
constexpr uint32_t GUARD_TIME_MS = 3000;
constexpr uint32_t POLL_MS = 50;
constexpr uint32_t RING_POLL_MS = 100;
constexpr uint8_t PIN_REGISTER = 0x90;
constexpr uint8_t ERROR_PORT_CLOSED = BOX_FATAL | BOX_CLOSE_PORT | BOX_ERROR;
constexpr int KEY_ESC = 27;

// A box this dialogue draws itself stands in for a wait banner: the next
// message box or restoreScreen takes it away.
void beginOwnBanner() {
    messageBoxState.savedCursor = saveConsoleCursor();
    saveScreen();
    messageBoxState.screenSaved = true;
}

// The 56-column title bar and the frame of the two connection boxes.
void drawConnectionBox(std::string_view utf8Title) {
    setTextAttribute(ATTR_BANNER);
    gotoXY(12, 9);
    consoleText(utf8Title);
    drawFrame(12, 10, 50, 4);
}

int readKey() {
    const int key = readKeyByte();
    if (key == 0 || key == 0xE0) readKeyByte();
    return key;
}

void showCallBox() {
    beginOwnBanner();
    setTextAttribute(ATTR_BANNER);
    gotoXY(8, 14);
    consoleText("       Servermodus       ");
    drawFrame(8, 15, 19, 3);
    gotoXY(11, 16);
    consoleText(std::to_string(connectionState.callCount) + (connectionState.callCount == 1 ? " Anruf" : " Anrufe"));
    gotoXY(11, 17);
    consoleText("warte auf Anruf(e)");
    gotoXY(11, 18);
    consoleText("<ESC> zum abbrechen");
}

void waitForRing() {
    std::string collected;
    for (;;) {
        if (keyWaiting()) {
            readKey();
            messageBox("Servermodus wurde abgebrochen", 0xF0);
        }
        const int byte = readByteStep("warten auf Ring");
        if (byte < 0) {
            sleepMs(RING_POLL_MS);
            continue;
        }
        // A full buffer starts again from its beginning.
        if (collected.size() >= RECEIVE_CAPACITY) collected.clear();
        collected += static_cast<char>(byte);
        if (containsText(collected, "RING")) return;
    }
}

void showRemainingSeconds(uint32_t deadline) {
    // Once the deadline has passed the count stays at 00.
    const int32_t left = std::max<int32_t>(0, static_cast<int32_t>(deadline - timeMs()));
    const int tens = std::min(9, static_cast<int>(left / 10000));
    const int units = static_cast<int>((left / 1000) % 10);
    gotoXY(15, 13);
    consoleText("Warte noch ");
    consoleWrite(std::string{static_cast<char>('0' + tens), static_cast<char>('0' + units)});
    consoleText(" Sekunden auf Verbindung");
    gotoXY(15, 14);
    consoleText("Abbrechen mit <ESC>");
}

struct ConnectWait {
    std::string text;                      // what the modem answered
    size_t connectAt = std::string::npos;  // where "CONNECT" begins
};

ConnectWait waitForConnect() {
    ConnectWait wait;
    const uint32_t deadline = timeMs() + CONNECT_WAIT_MS;
    for (;;) {
        const int byte = readByteStep("warten auf Connect");
        if (byte >= 0) {
            wait.text += static_cast<char>(byte);
            const size_t at = wait.text.find("CONNECT");
            if (at != std::string::npos) {
                wait.connectAt = at;
                linkState.modemLink = true;
            }
            if (containsText(wait.text, "BUSY") || containsText(wait.text, "ERROR")) break;
        }
        if (keyWaiting() && readKey() == KEY_ESC) break;
        sleepMs(POLL_MS);
        showRemainingSeconds(deadline);
        if (linkState.modemLink || wait.text.size() >= CONNECT_WAIT_LIMIT) break;
        if (static_cast<int32_t>(deadline - timeMs()) <= 0) break;
    }
    return wait;
}

// Collects the rest of the modem's connect line, up to its line feed, for
// the "Modem:" line. Bounded: when the line end does not come the link is
// taken as connected all the same, since CONNECT was seen.
void readConnectLineEnd(ConnectWait& wait) {
    const uint32_t deadline = timeMs() + CONNECT_LINE_END_MS;
    while (wait.text.find('\n', wait.connectAt) == std::string::npos && wait.text.size() < RECEIVE_CAPACITY) {
        const int byte = readByteStep("warten nach Connect");
        if (byte >= 0) {
            wait.text += static_cast<char>(byte);
            continue;
        }
        const int32_t left = static_cast<int32_t>(deadline - timeMs());
        if (left <= 0 || !waitByteStep(static_cast<uint32_t>(left), "warten nach Connect")) return;
    }
}

void showConnectLine(const ConnectWait& wait) {
    if (session.serverMode) {
        // Each call starts on a clear screen.
        gotoXY(1, 25);
        consoleWrite(std::string(50, '\n'));
    }
    setTextAttribute(ATTR_PLAIN);
    gotoXY(2, 2);
    consoleText("Modem: ");
    consoleWrite(std::string_view(wait.text).substr(wait.connectAt));
}

// The line must stay quiet for a second after the last byte, or for three
// seconds when nothing comes at all, before the first packet.
void letLineSettle() {
    uint32_t deadline = timeMs() + QUIET_FIRST_MS;
    while (static_cast<int32_t>(deadline - timeMs()) > 0) {
        if (readByteStep("warten nach Connect") >= 0)
            deadline = timeMs() + QUIET_AFTER_BYTE_MS;
        else
            sleepMs(POLL_MS);
    }
}

// Returns only with the link through the modem standing.
bool awaitConnection() {
    ConnectWait wait = waitForConnect();
    restoreScreen();
    if (!linkState.modemLink) {
        showWaitBanner("Modem legt jetzt auf");
        writeStep("+++", "Modem auflegen");
        waitSentStep("Modem auflegen");
        sleepMs(GUARD_TIME_MS);
        restoreScreen();
        if (session.serverMode) return false;
        if (containsText(wait.text, "BUSY")) messageBox("Modem meldet besetzt, bitte\nspäter nochmals versuchen", 0x70);
        messageBox("Telefonverbindung konnte nicht hergestellt werden", 0x70);
    }
    readConnectLineEnd(wait);
    sleepMs(AFTER_CONNECT_MS);
    showConnectLine(wait);

    showWaitBanner("warte auf Modemverbindung");
    letLineSettle();
    return true;
}

// The controller keeps its pin as two halves: the hundreds in the low byte,
// the last two digits in the high byte.
bool pinAccepted(uint16_t stored) {
    const int16_t pin = startup.pinCode;
    if (pin == MASTER_PIN) return true;
    return (stored & 0xFF) == pin / 100 && (stored >> 8) == pin % 100;
}

[[noreturn]] void refusePin() {
    showWaitBanner("Modem legt jetzt auf");
    sendHangUp("Commandmodus umschalten");
    messageBox("Pincode ist leider nicht korrekt!", ERROR_PORT_CLOSED);
    endProgram(1);  // not reached: the fatal box ends the program
}
}  // namespace

void sendHangUp(std::string_view escapeStep) {
    sleepMs(GUARD_TIME_MS);
    writeStep("+++", escapeStep);
    waitSentStep(escapeStep);
    sleepMs(GUARD_TIME_MS);
    writeStep("ATH0\r\n", "Modem auflegen");
    waitSentStep("Modem auflegen");
}

bool answerCall() {
    showCallBox();
    linkStats = LinkStats{};
    waitForRing();
    writeStep("ATA\r\n", "MODEM_ANSWER");
    waitSentStep("MODEM_ANSWER");

    restoreScreen();
    beginOwnBanner();
    drawConnectionBox("                  Verbindung herstellen                 ");
    gotoXY(15, 11);
    consoleText("versuche Verbindung zum Modem herzustellen");
    gotoXY(15, 12);
    consoleText("bitte um Geduld ...");

    if (!awaitConnection()) {
        reportHeadless("Anruf verpasst: keine Verbindung zustande gekommen");
        return false;
    }
    ++connectionState.callCount;
    reportHeadless("Anruf " + std::to_string(connectionState.callCount) + " angenommen, Verbindung steht");
    restoreScreen();
    return true;
}

void dialController() {
    ConnectionSettings& settings = startup.settings;
    if (settings.phoneNumber.empty() &&
        !editLine(settings.phoneNumber, PHONE_CAPACITY, "Telefonnummer eingeben <ESC> zum abbrechen"))
        messageBox("Eingabe wurde abgebrochen", ERROR_PORT_CLOSED);
    std::string digits;
    filterChars(settings.phoneNumber, digits, PHONE_CAPACITY, "0-9,!");
    if (digits.empty())
        messageBox("die Telefonnummer (Zeile 2 in Fernwartung.ini)\nist leider nicht verwendbar", ERROR_PORT_CLOSED);
    if (startup.pinCode == PIN_NOT_SET) {
        if (!editLine(settings.pinText, PIN_TEXT_CAPACITY, "Pincode eingeben <ESC> zum abbrechen"))
            messageBox("Eingabe wurde abgebrochen", ERROR_PORT_CLOSED);
        startup.pinCode = digitsValue(settings.pinText);
    }

    beginOwnBanner();
    drawConnectionBox("                  Telefonnummer wählen                  ");
    gotoXY(15, 11);
    consoleWrite(settings.phoneNumber);
    gotoXY(15, 12);
    consoleText("wird jetzt gewählt, bitte um Geduld");

    writeStep("ATX3DT", "DIAL");
    writeStep(digits, "Telefonnummer");
    writeStep("\r\n", "DIAL_ABSCHLUSS");
    waitSentStep("Wählen");
    // The modem's echo of the dial command is no answer.
    uint8_t scratch = 0;
    while (readPort(session.portHandle, &scratch, 1) > 0) {
    }

    awaitConnection();
    if (!pinAccepted(readRegister(PIN_REGISTER))) refusePin();
    restoreScreen();
}
