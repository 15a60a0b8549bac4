// showInfoScreen: entering, the refresh passes and leaving, with the alarm
// prompts that follow it. Installs itself as the terminal's Info screen.
#include "monitor/info_screen.h"

#include "connect/modem_dialogue.h"
#include "link/packet.h"
#include "monitor/info_panes.h"
#include "monitor/log_file.h"
#include "monitor/monitor_state.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "prompts/filter_prompts.h"
#include "prompts/level_prompts.h"
#include "prompts/system_prompts.h"
#include "console/console.h"
#include "panel/display.h"
#include "panel/front_panel.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"

#include <string_view>

namespace {
constexpr int PANE_COLUMN = 58;
constexpr int HEADING_ROW = 3;
constexpr int FIRST_FRAME_ROW = 4;
constexpr int INFO_DISPLAY_COLUMN = 61;
constexpr int INFO_DISPLAY_ROW = 5;
constexpr int PANES = 7;
constexpr uint8_t PANE_WIDTH = 16;
constexpr uint8_t JOINED = 0x80;
constexpr uint8_t ATTR_HEADING_LEFT = 135;
constexpr uint32_t PHASE_MS = 5000;
constexpr uint32_t GUARD_TIME_MS = 3000;
constexpr uint8_t INFO_LEFT = 3;

// The menu widget's Info key and time-out open this screen.
const bool installed = [] {
    terminalHooks.infoScreen = [] { showInfoScreen(); };
    return true;
}();

void drawHeading(uint8_t attr) {
    std::string_view heading;
    switch (deviceIdentity.deviceModel) {
        case MODEL_VELMORA: heading = "     VELMORA Info     "; break;
        case MODEL_KRT04VEL: heading = "     KRT04VEL Info    "; break;
        case MODEL_KRT03VEL: heading = "     KRT03VEL Info    "; break;
        default: return;
    }
    setTextAttribute(attr);
    gotoXY(PANE_COLUMN, HEADING_ROW);
    consoleWrite(heading);
}

void drawPaneFrames() {
    for (int k = 0; k < PANES; ++k)
        drawFrame(PANE_COLUMN, FIRST_FRAME_ROW + 3 * k, k > 0 ? PANE_WIDTH | JOINED : PANE_WIDTH, 2);
}

// The frames in the leaving colour around the panes' last content: a frame
// is drawn with a blank inside, so the inside is put back after it.
void dimPaneFrames() {
    const ScreenCells before = screen.cells;
    drawPaneFrames();
    for (int k = 0; k < PANES; ++k)
        for (int line = 0; line < 2; ++line) {
            const int row = FIRST_FRAME_ROW + 3 * k + line;  // 0-based row of the pane line
            for (int column = PANE_COLUMN + 1; column < PANE_COLUMN + 1 + PANE_WIDTH + 2; ++column)
                screen.cells[static_cast<size_t>(row * SCREEN_COLUMNS + column)] =
                    before[static_cast<size_t>(row * SCREEN_COLUMNS + column)];
        }
}

void lightInfoKey() {
    const int x = displayState.originColumn;
    const int y = displayState.originRow;
    setTextAttribute(ATTR_DISPLAY);
    drawFrame(x + 2, y + 11, 6, 2);
    gotoXY(x + 6, y + 13);
    setTextAttribute(ATTR_HIGHLIGHT);
    consoleWrite("I");
    setTextAttribute(ATTR_DISPLAY);
    consoleWrite("nfo");
}

void setLamp(uint8_t attr) {
    setTextAttribute(attr);
    gotoXY(PANEL_LAMP_COLUMN, PANEL_LAMP_ROW);
    consoleWrite("  ");
}

void nextPhase() {
    uint8_t& phase = infoPaneState.infoPhase;
    // A pass over a modem can take longer than a phase of wall-clock time.
    if (session.serverMode || linkState.modemLink) phase ^= 1;
    else phase = static_cast<uint8_t>(timeMs() / PHASE_MS % 2);
}

// A key after a pane leaves at once; the server takes no keys.
bool keyAfterPane() { return !session.serverMode && readKey() != KEY_NONE; }

// One pass over the panes; false when a key cut it short.
bool refreshPass() {
    const uint8_t model = deviceIdentity.deviceModel;
    drawFilterPane();
    if (keyAfterPane()) return false;
    drawHeatingPane();
    if (keyAfterPane()) return false;
    drawSolarPane();
    if (keyAfterPane()) return false;
    drawSensorPane();
    if (keyAfterPane()) return false;
    if (model != MODEL_KRT03VEL) {
        drawBackwashPane();
        if (keyAfterPane()) return false;
    }
    if (model == MODEL_VELMORA) {
        drawLevelPane();
        if (keyAfterPane()) return false;
    }
    drawSystemPane();
    return true;
}

void serverHangUp() {
    reportHeadless("Anruf beendet, Info-Bildschirm gelesen, Modem legt auf");
    sendHangUp("Commandmodus umschalten");
    sleepMs(GUARD_TIME_MS);
}
}  // namespace

uint8_t showInfoScreen() {
    const ConsoleCursor saved = saveConsoleCursor();
    monitorState.inInfoScreen = true;
    infoPaneState.infoPhase = 1;
    numberFormat.doubled = false;
    runPeriodicTasks();

    drawPanel(8);
    lightInfoKey();
    if (session.loggingEnabled) openLog();
    setLamp(ATTR_LAMP_ON);
    setLcdOrigin(INFO_DISPLAY_COLUMN, INFO_DISPLAY_ROW);
    drawHeading(ATTR_HEADING);
    setTextAttribute(ATTR_DISPLAY);
    drawPaneFrames();

    for (;;) {
        nextPhase();
        if (!refreshPass()) break;
        if (session.loggingEnabled) logScreen();
        if (session.serverMode) {
            if (infoPaneState.infoPhase == 1) {
                serverHangUp();
                break;
            }
        } else if (readKey() != KEY_NONE) {
            break;
        }
    }

    if (session.serverMode) {
        setLamp(ATTR_LAMP_OFF);
    } else {
        drawHeading(ATTR_HEADING_LEFT);
        setTextAttribute(ATTR_HEADING_LEFT);
        dimPaneFrames();
        drawPanel(9);
    }
    restoreConsoleCursor(saved);
    keyboardState.stepCount = 0;
    if (session.loggingEnabled) closeLog();
    connectionTimes.lastKeyTime = timeMs();
    monitorState.inInfoScreen = false;

    if (!session.serverMode) {
        if (controllerStatus.statusFlags & 0x30) motorProtectionResetPrompt();
        electrodeFaultResetPrompt();
        uniInputAlarmResetPrompt();
    }
    return INFO_LEFT;
}
