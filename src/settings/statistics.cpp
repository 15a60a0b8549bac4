// runStatisticsMenu: the counter pages, "letzter Reset", the collector flow
// and the reset of the counters.
#include "settings/statistics.h"

#include "link/transactions.h"
#include "session/session.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/menu.h"
#include "panel/tones.h"

#include <cstdint>
#include <string>

namespace {
constexpr uint8_t FIRST_COUNTER = 128;
constexpr uint8_t REG_ENERGY = 134;  // and 135
constexpr uint8_t REG_MAX_DEVICE_TEMP = 138;
constexpr uint8_t REG_BACKWASHES = 140;
constexpr uint8_t REG_BACKWASH_ERRORS = 141;
constexpr uint8_t REG_MOTOR_TRIPS = 142;
constexpr uint8_t REG_FLOW = 143;
constexpr uint8_t REG_LAST_RESET = 145;
constexpr uint8_t REG_DEVICE_TEMP = 40;
// The flow editor's name for register 143.
constexpr uint8_t FLOW_EDITOR_REGISTER = 25;

constexpr int FILTER_TIME = 0;
constexpr int HEATER_TIME = 1;
constexpr int SOLAR_TIME = 2;
constexpr int DEVICE_TIME = 4;
constexpr int FILL_TIME = 17;

constexpr int LAST_PAGE = 8;
constexpr uint32_t POLL_MS = 50;
constexpr uint32_t MINUTES_PER_DAY = 1440;
// Hours times hundredths of m3/h, divided by this, give tenths of a kWh.
constexpr uint32_t ENERGY_DIVISOR = 86;

// Low word first, then high: two statements, so the order on the line is ours.
uint32_t counter32(uint8_t low) {
    const uint32_t lowWord = readRegister(low);
    const uint32_t highWord = readRegister(static_cast<uint8_t>(low + 1));
    return lowWord | highWord << 16;
}

// printNumber stops at 16 bits; the counters do not.
void printUnsigned(uint32_t value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    printText(digits);
}

void printTemperature(uint8_t reg) {
    numberFormat.decimalPoint = true;
    printNumber(static_cast<int16_t>(readRegister(reg)));
    numberFormat = NumberFormat{};
    printText(lcd("°C"));
}

// Drawn over the last pass's figures, so the values update without the
// display going blank in between; a line that may get shorter is padded.
void drawPage(int page) {
    switch (page) {
        case 0:
            printText(lcd("\r\bFilterzeit=\b     \n"));
            showRunningTime(FILTER_TIME);
            break;
        case 1:
            printText(lcd("\r\bMotorschutz\b hat \n"));
            printUnsigned(readRegister(REG_MOTOR_TRIPS));
            printText(lcd("x ausgelöst"));
            break;
        case 2:
            printText(lcd("\r\bHeizungszeit=\b   \n"));
            showRunningTime(HEATER_TIME);
            break;
        case 3:
            printText(lcd("\r\bSolarzeit=\b      \n"));
            showRunningTime(SOLAR_TIME);
            break;
        case 4:
            printText(lcd("\r\bSolarenergie=\b   \n"));
            showSolarEnergy();
            break;
        case 5:
            printText("\r");
            printUnsigned(readRegister(REG_BACKWASHES));
            printText(lcd(" \bRückspülungen\b "));
            padLine();
            printText("\nmit ");
            printUnsigned(readRegister(REG_BACKWASH_ERRORS));
            printText(" Fehler(n)");
            break;
        case 6:
            printText(lcd("\r\bFüllzeit=\b       \n"));
            showRunningTime(FILL_TIME);
            break;
        case 7:
            printText(lcd("\r\bGerätebetriebsZ=\b\n"));
            showRunningTime(DEVICE_TIME);
            break;
        default:
            // Only the VELMORA of firmware 20 on reports its temperature now.
            if (deviceIdentity.deviceModel == MODEL_VELMORA && deviceIdentity.firmwareVersion > 19) {
                printText(lcd("\r\bGerätetemp\b "));
                printTemperature(REG_DEVICE_TEMP);
                padLine();
                printText(lcd("\nmaximal "));
            } else {
                printText(lcd("\r\bGerätetemperatur\b\nmaximal "));
            }
            printTemperature(REG_MAX_DEVICE_TEMP);
            break;
    }
    padLine();
    homeLcd();
}

// Drawn anew on every pass so that the figures stay current.
void showPages() {
    int page = 0;
    int shown = -1;
    keyboardState.stepCount = 0;
    for (;;) {
        if (page != shown) clearLcd();
        shown = page;
        drawPage(page);
        if (const int steps = keyboardState.stepCount) {
            keyboardState.stepCount = 0;
            page -= steps;
            if (page < 0) page = LAST_PAGE;
            if (page > LAST_PAGE) page = 0;
            toneClick();
        } else {
            idleWait(POLL_MS);
            runPeriodicTasks();
        }
        const KeyCode key = readKey();
        if (key == KEY_NONE) continue;
        if (key == KEY_INFO) {
            if (keyboardState.infoAllowed) runInfoScreen();
            shown = -1;
            continue;
        }
        toneClick();
        return;
    }
}

void showLastReset() {
    const uint16_t date = readRegister(REG_LAST_RESET);
    printText(lcd("\fAufzeichnungen\nseit "));
    printTwoDigits(date & 0x1F);
    printText(".");
    printTwoDigits((date >> 5) & 0x0F);
    printText(".");
    printTwoDigits(static_cast<uint8_t>(date >> 9));
    waitKey("");
}

void editFlow() {
    // Firmware 18 brought collectors of up to 60 m3/h.
    const int16_t max = deviceIdentity.firmwareVersion < 18 ? 2000 : 6000;
    editRegisterValue(5, max, FLOW_EDITOR_REGISTER);
}

void confirmReset() {
    if (selectMenu(0, MENU_NONE, MENU_SETTING, lcd("Stat wirklich\nlöschen? _Nein_Ja")) == 1) resetStatistics();
}
}  // namespace

void showRunningTime(int counter) {
    const uint32_t minutes = counter32(static_cast<uint8_t>(FIRST_COUNTER + 2 * counter));
    printUnsigned(minutes / MINUTES_PER_DAY);
    printText("Tage ");
    printTwoDigits(static_cast<uint8_t>(minutes / 60 % 24));
    printText("H ");
    printTwoDigits(static_cast<uint8_t>(minutes % 60));
    printText("M");
}

void showSolarEnergy() {
    const uint32_t count = counter32(REG_ENERGY);
    const uint32_t flow = readRegister(REG_FLOW);
    if (flow == 0) {
        printText("Durchflussmenge?");
        return;
    }
    // Scaled down until hours times flow fit in 32 bits; each step costs a
    // decimal place.
    uint32_t hours = count / 60;
    const uint32_t limit = 65535 / flow;
    bool oneDecimal = true;
    bool trailingZero = false;
    if ((hours >> 16) >= limit) {
        oneDecimal = false;
        hours /= 10;
        if ((hours >> 16) >= limit) {
            hours /= 10;
            trailingZero = true;
        }
    }
    // Wide enough for a full counter at the highest flow, where even the
    // second step leaves the product above 32 bits.
    uint64_t product = static_cast<uint64_t>(hours) * flow;
    if (product % ENERGY_DIVISOR >= ENERGY_DIVISOR / 2) product += ENERGY_DIVISOR;  // rounded
    const auto energy = static_cast<uint32_t>(product / ENERGY_DIVISOR);
    if (oneDecimal) {
        printUnsigned(energy / 10);
        printText(".");
        printUnsigned(energy % 10);
    } else {
        printUnsigned(energy);
        if (trailingZero) printText("0");
    }
    printText(" kWh");
}

void runStatisticsMenu() {
    uint8_t entry = 0;
    for (;;) {
        entry = selectMenu(entry, MENU_NONE, MENU_NAVIGATION,
                           lcd("STATISTIK_anzeigen_letzter Reset^_Solardurchfluss_zurücksetzen"));
        switch (entry) {
            case 0: showPages(); break;
            case 1: showLastReset(); break;
            case 2: editFlow(); break;
            case 3: confirmReset(); break;
            default: return;
        }
    }
}
