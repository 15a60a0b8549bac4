// handle_timed_activities.
#include "monitor/periodic_tasks.h"

#include "link/transactions.h"
#include "monitor/monitor_state.h"
#include "platform/platform.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "console/console.h"
#include "panel/hooks.h"

#include <cstdio>

namespace {
constexpr uint32_t TASK_INTERVAL_MS = 1000;
constexpr uint32_t TYPING_QUIET_MS = 1999;
constexpr uint32_t IDLE_INFO_MS = 300000;

constexpr uint8_t LAMP_RED = 64;
constexpr uint8_t LAMP_GREEN = 32;
constexpr uint8_t LAMP_DARK = 0;
constexpr int LAMP_COLUMN = 47;
constexpr int ROW_FILTER = 5, ROW_BACKWASH = 8, ROW_HEATING = 11, ROW_SOLAR = 14, ROW_LEVEL = 20;

uint32_t dueIn() {
    if (!monitorState.tasksHaveRun) return 0;
    const uint32_t since = timeMs() - monitorState.lastTaskRun;
    return since >= TASK_INTERVAL_MS ? 0 : TASK_INTERVAL_MS - since;
}

// Installed once; the menus and editors reach the tasks through the hooks.
const bool hooksInstalled = [] {
    terminalHooks.periodicTasks = handle_timed_activities;
    terminalHooks.periodicTasksDueIn = dueIn;
    return true;
}();

void drawLamp(int row, bool red, bool green) {
    const uint8_t attr = red ? LAMP_RED : green ? LAMP_GREEN : LAMP_DARK;
    if (red) controllerStatus.alarmShown = true;
    setTextAttribute(attr);
    gotoXY(LAMP_COLUMN, row);
    consoleWrite("  ");
}

void printConnectionTimer(uint32_t now) {
    const uint32_t e = now - connectionTimes.connectStart;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%.2u:%.2u", e / 3600000, e % 3600000 / 60000, e % 60000 / 1000);
    setTextAttribute(ATTR_PLAIN);
    gotoXY(28, 1);
    consoleWrite(text);
}

void printStatusLine() {
    char text[96];
    int n = std::snprintf(text, sizeof text, "Retrys=%u Pakete=%u", linkStats.Retrys, linkStats.Pakete);
    // Before the first packet there is no mean to show.
    if (linkStats.Pakete != 0)
        std::snprintf(text + n, sizeof text - n, " Delay=%u mS", linkStats.responseTimeMs / linkStats.Pakete);
    gotoXY(2, 3);
    setTextAttribute(ATTR_PLAIN);
    consoleWrite(text);
}

// The first run after a connection reads everything, whatever the keys
// did: what is shown and logged must be this controller's state.
bool firstRunOfConnection() {
    return !monitorState.refreshed || monitorState.refreshedConnectStart != connectionTimes.connectStart;
}

void refreshAll() {
    ControllerStatus& s = controllerStatus;
    s.alarmShown = false;
    readClockTime(s.clockHour, s.clockMinute);

    const uint16_t modes = readRegister(4);
    s.filterOff = (modes & 0x0100) == 0;
    s.solarOff = (modes & 0x0400) == 0 || (modes & 0x000C) == 0x000C;
    s.heatingOff = (modes & 0x0800) == 0;
    s.backwashIdle = (modes & 0x6000) == 0;
    const bool refilling = deviceIdentity.deviceModel == MODEL_VELMORA && (modes & 0x1000) != 0;

    // Sensor faults do not count while the heating or solar is switched off.
    const uint16_t sensors = readRegister(37);
    drawLamp(ROW_HEATING, (sensors & 0x00C0) || ((sensors & 0xC000) && !(modes & 0x0010)), !s.heatingOff);
    drawLamp(ROW_SOLAR, (sensors & 0x0C00) || ((sensors & 0xF000) && !(modes & 0x0004)), !s.solarOff);

    s.statusFlags = static_cast<uint8_t>(readRegister(3) >> 8);
    drawLamp(ROW_FILTER, (s.statusFlags & 0x30) != 0, !s.filterOff);
    if (s.statusFlags & 0x80) s.valveCheckPending = false;

    s.valveCountdown = static_cast<uint8_t>(readRegister(5) >> 8);
    // Valve answers but its position is lost, once it has been known.
    drawLamp(ROW_BACKWASH, s.valveCountdown == 0 && !s.valveCheckPending && (s.statusFlags & 0xC0) == 0x40,
             !s.backwashIdle);

    const uint16_t level = readRegister(164);
    const bool levelGreen = refilling || ((level & 0x0080) && !(level & 0x2000));
    const bool levelRed = (level & 0x0060) || (level & 0x9000);
    drawLamp(ROW_LEVEL, levelRed, levelGreen);
    s.levelLampDark = levelRed || !levelGreen;

    printStatusLine();
    monitorState.refreshed = true;
    monitorState.refreshedConnectStart = connectionTimes.connectStart;
}
}  // namespace

void handle_timed_activities() {
    (void)hooksInstalled;
    const uint32_t now = timeMs();
    if (monitorState.tasksHaveRun && now - monitorState.lastTaskRun < TASK_INTERVAL_MS) return;
    monitorState.tasksHaveRun = true;
    monitorState.lastTaskRun = now;

    // Nobody touched a key for five minutes: the screen waiting for a key
    // opens the Info screen as if "I" had been pressed.
    if (!monitorState.inInfoScreen && !session.serverMode && !keyWaiting() &&
        now - connectionTimes.lastKeyTime > IDLE_INFO_MS)
        unreadKey('I');

    const ConsoleCursor saved = saveConsoleCursor();
    if (now != connectionTimes.connectStart) printConnectionTimer(now);

    if (now - connectionTimes.lastKeyTime < TYPING_QUIET_MS && !firstRunOfConnection()) {
        // While the user types, one exchange only.
        controllerStatus.statusFlags = static_cast<uint8_t>(readRegister(3) >> 8);
    } else {
        refreshAll();
    }
    restoreConsoleCursor(saved);
}
