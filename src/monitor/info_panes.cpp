// The filter, heating, solar, sensor and system panes of the Info screen.
#include "monitor/info_panes.h"

#include "link/transactions.h"
#include "monitor/schedule_lookahead.h"
#include "platform/state_reset.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "prompts/filter_prompts.h"
#include "console/console.h"
#include "panel/display.h"
#include "panel/hooks.h"
#include "panel/tones.h"

#include <array>
#include <string>

namespace {
// Bytes that move the cursor, clear the display, toggle the highlight or
// mark an expert item instead of showing a glyph.
bool displayControl(uint8_t byte) {
    return byte == '\b' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == '^';
}

// A motor alarm is either bit 4 or bit 5 of the status flags. With bit 4 set, the alarm view asks
// to check the relay instead of showing the reset count.
constexpr uint8_t MOTOR_ALARM = 0x30;
constexpr uint8_t RELAY_FAULT = 0x10;

// The table is indexed by bits 8 to 11 of register 7. States 0 and 14 never reach it, because they
// show the next switch time instead.
const std::array<const char*, 16> FILTER_TEXTS = {
    "", "Gerät Aus", "Hand", "Solar", "Konv Heiz", "MessTest", "Rückspülen", "Nachspülen",
    "Entleeren", "Restwärme", "Niveauregler", "Intervall", "Ventil", "Motorschutz", "", "Extern",
};
// The table is indexed by the low nibble of register 7 for the states that the pane's switches
// give no line of their own.
const std::array<const char*, 16> HEATING_TEXTS = {
    "Gerät Aus", "Hand", "Bad", "Frostschutz", "MessTest", "MessTest", "Verr. Solar", "Verr. Filter",
    "Delay ", "Rückspülung", "UNTERBROCHEN", "Extern Ein2", "", "Gerät Aus", "Hand", "Solar",
};
// The table is indexed by bits 4 to 7 of register 7, in the same way for the solar states.
const std::array<const char*, 16> SOLAR_TEXTS = {
    "Gerät Aus", "Hand", "Bad", "Differenz", "Kühlung", "Diff Kühl", "Frostschutz", "Überhitzung",
    "MessTest", "MessTest", "Verr. Filter", "Delay ", "Rückspülung", "UNTERBROCHEN", "UNTERBROCHEN", "Extern Ein2",
};

// infoPhase flips between passes, so each pane alternates between its phase-1 view and its other
// view.
bool phase1() { return infoPaneState.infoPhase == 1; }

void text(const char* utf8) { printText(lcd(utf8)); }

// The word is read as two's complement, so 0xFFF6 comes back as -10.
int16_t signedRegister(uint8_t reg) { return static_cast<int16_t>(readRegister(reg)); }

// A temperature with its unit, after its label.
void temperature(const char* label, uint8_t reg) {
    text(label);
    printNumber(signedRegister(reg));
    text("°C");
}

void onOff(bool off) { printText(off ? "Aus: " : "Ein: "); }

// Each pane here that sets the decimal point or four digits ends through this function, so those
// flags do not carry into the next pane's numbers.
void endPane() {
    numberFormat.decimalPoint = false;
    numberFormat.fourDigits = false;
    padLine();
}
}  // namespace

// This always leaves ATTR_DISPLAY set, whatever attribute was in effect before.
void printAlarmWord(std::string_view word) {
    setTextAttribute(ATTR_ALARM);
    printText(word);
    setTextAttribute(ATTR_DISPLAY);
}

void drawFilterPane() {
    runPeriodicTasks();
    readRegister(4);
    const uint16_t states = readRegister(7);
    const uint8_t flags = controllerStatus.statusFlags;
    const bool alarm = (flags & MOTOR_ALARM) != 0;
    moveLcd(0, 0);
    printText("FILTER");
    // In phase 1 a motor alarm takes both lines and returns. In the other phase, the first line
    // shows the current at the alarm from register 36, and the second line shows register 25 after
    // "Motsch=".
    if (alarm && phase1()) {
        putLcdChar(' ');
        printAlarmWord("A L A R M");
        putLcdChar('\n');
        if (flags & RELAY_FAULT) {
            text("Relais prüfen!");
        } else {
            const uint16_t resets = readRegister(32);
            printText("Reset ");
            if ((resets & 0xFF) != 0) {
                // The low three bits give the count: 2 prints "4/5". The high byte is printed as a
                // duration, and a zero low byte shows "nur manuell".
                putLcdChar(static_cast<uint8_t>('0' + (6 - (resets & 7))));
                printText("/5 ");
                printDuration(static_cast<int16_t>(resets >> 8));
            } else {
                printText("nur manuell");
            }
        }
        toneAlarm();
        endPane();
        return;
    }
    if (alarm) {
        printText(" war ");
        showMotorCurrent(readRegister(36));
    } else if (!controllerStatus.filterOff) {
        printText("strom");
        showMotorCurrent(readRegister(2));
    }
    padLine();

    moveLcd(0, 1);
    onOff(controllerStatus.filterOff);
    if (alarm) {
        printText("Motsch=");
        showMotorCurrent(readRegister(25));
    } else {
        const uint8_t s = (states >> 8) & 0x0F;
        // States 0 and 14 show the next switch time instead of a text, and the flag tells
        // showNextSwitchTime which of the two states it is.
        if (s == 0 || s == 14) showNextSwitchTime(s == 14);
        else text(FILTER_TEXTS[s]);
    }
    endPane();
}

void drawHeatingPane() {
    runPeriodicTasks();
    const uint16_t states = readRegister(7);
    const uint8_t limits = readRegister(37) & 0xFF;
    // Temperatures print with a decimal point; the counter lines switch it off before printing a
    // count.
    numberFormat.decimalPoint = true;
    moveLcd(0, 6);
    printText("HEIZ");
    // Bits 6 and 7 of register 37's low byte are the bath limits. Bit 6 means colder than the
    // value in register 14; otherwise it is warmer than register 15.
    if ((limits & 0xC0) && phase1()) {
        putLcdChar(' ');
        printAlarmWord("ALARM");
        printText(" Bad  \n");
        const bool colder = limits & 0x40;
        text(colder ? "kälter als" : "wärmer als");
        const int16_t v = signedRegister(colder ? 14 : 15);
        // A blank takes the place of the minus sign when the value is zero or above.
        if (v >= 0) putLcdChar(' ');
        printNumber(v);
        text("°C");
        toneAlarm();
        endPane();
        return;
    }
    // The heating state, the low four bits of register 7, picks the text on both lines.
    const uint8_t h = states & 0x0F;
    switch (h) {
        case 2: temperature(" soll=", 11); break;
        case 3: temperature("frost=", 13); break;
        case 4: case 5: temperature(" Bad=", 1); break;
        case 10:
            printText("  ");
            printAlarmWord("A L A R M");
            toneAlarm();
            break;
        default: break;
    }
    padLine();

    moveLcd(0, 7);
    onOff(controllerStatus.heatingOff);
    switch (h) {
        case 2: case 3: temperature("Bad=", 1); break;
        case 4: case 5: {
            const uint16_t counters = readRegister(34);
            printText("MessTest");
            numberFormat.decimalPoint = false;
            // State 4 shows the low byte of register 34, and state 5 shows its high byte.
            printNumber(static_cast<int16_t>(h == 4 ? counters & 0xFF : counters >> 8));
            break;
        }
        case 8: {
            const uint16_t delays = readRegister(35);
            printText("Delay ");
            numberFormat.decimalPoint = false;
            // The heating delay is the low byte of register 35; the solar pane uses the high byte.
            printNumber(static_cast<int16_t>(delays & 0xFF));
            break;
        }
        case 10: text("Badfühler!"); break;
        default: text(HEATING_TEXTS[h]); break;
    }
    endPane();
}

void drawSolarPane() {
    runPeriodicTasks();
    const uint16_t modes = readRegister(4);
    const uint16_t states = readRegister(7);
    const uint8_t sensors = readRegister(37) >> 8;
    numberFormat.decimalPoint = true;
    const uint8_t s = (states & 0xFF) >> 4;
    const uint8_t hour = controllerStatus.clockHour;
    // The night alarm needs mode bit 10, state 3, bit 14 of register 6 and an hour outside 4 to
    // 22. Hours 23 and 3 qualify; hours 22 and 4 do not.
    const bool nightAlarm = (modes & 0x0400) && (hour < 4 || hour > 22) && s == 3 && (readRegister(6) & 0x4000);

    moveLcd(0, 9);
    printText("SOL");
    // A colder collector, bit 2, is checked before a warmer one, bit 3. With neither bit set, the
    // alarm is the night one and shows "Heizzeit!". "SOL" and "AR " join into one word.
    if ((nightAlarm || (sensors & 0x0C)) && phase1()) {
        printText("AR ");
        printAlarmWord("ALARM");
        if (sensors & 0x04) {
            text(" Koll\nkälter als");
            const int16_t v = signedRegister(18);
            if (v >= 0) putLcdChar(' ');
            printNumber(v);
            text("°C");
        } else if (sensors & 0x08) {
            text(" Koll\nwärmer als");
            const int16_t v = signedRegister(19);
            if (v < 1000) putLcdChar(' ');
            printNumber(v);
            text("°C");
        } else {
            printText("     \nHeizzeit!");
        }
        toneAlarm();
        endPane();
        return;
    }
    // The first line extends "SOL" with the solar state's label and its set value.
    switch (s) {
        case 2: temperature("AR max=", 10); break;
        case 3: temperature("AR soll=", 9); break;
        case 4: temperature("kühlMax=", 12); break;
        case 5: temperature("kühDif=-", 8); break;
        case 6: temperature("ARfrost=", 16); break;
        case 7: temperature("ARkolMa=", 17); break;
        case 8: case 9: temperature("AR Kol=", 0); break;
        case 13: case 14:
            printText("AR  ");
            printAlarmWord("A L A R M");
            toneAlarm();
            break;
        default: printText("AR"); break;
    }
    padLine();

    moveLcd(0, 10);
    onOff(controllerStatus.solarOff);
    switch (s) {
        case 2: case 4: temperature("Bad=", 1); break;
        case 3: case 5: {
            // The difference is collector, register 0, minus bath, register 1; for example, 455
            // and 280 give 175.
            const int16_t collector = signedRegister(0);
            const int16_t bath = signedRegister(1);
            printText("Dif=");
            printNumber(static_cast<int16_t>(collector - bath));
            text("°C");
            break;
        }
        case 6: case 7: temperature("Kol=", 0); break;
        case 8: case 9: {
            const uint16_t counters = readRegister(34);
            printText("MessTest");
            numberFormat.decimalPoint = false;
            printNumber(static_cast<int16_t>(s == 8 ? counters & 0xFF : counters >> 8));
            break;
        }
        case 11: {
            const uint16_t delays = readRegister(35);
            printText("Delay ");
            numberFormat.decimalPoint = false;
            printNumber(static_cast<int16_t>(delays >> 8));
            break;
        }
        case 13: text("Kollfühler!"); break;
        case 14: text("Badfühler!"); break;
        default: text(SOLAR_TEXTS[s]); break;
    }
    endPane();
}

void drawSensorPane() {
    runPeriodicTasks();
    // In the high byte of register 37, bits 6 and 7 belong to the bath sensor and bits 4 and 5 to
    // the collector sensor. Bit 6 and bit 4 print "UNTERBROCHEN"; the others print "KURZSCHLUSS".
    const uint8_t faults = readRegister(37) >> 8;
    readRegister(7);
    numberFormat.decimalPoint = true;
    moveLcd(0, 12);
    printText("Bad=");
    bool showDifference = false;
    if (faults & 0xC0) {
        toneAlarm();
        printText(faults & 0x40 ? "UNTERBROCHEN" : "KURZSCHLUSS");
    } else {
        const int16_t bath = signedRegister(1);
        printNumber(bath);
        text("° ");
        if (bath >= 0 && bath < 1000) putLcdChar(' ');
        // The difference label goes on the first line only when the collector sensor reads fine,
        // and showDifference carries that choice to the second line.
        if (!((readRegister(37) >> 8) & 0x30)) {
            printText("Dif=");
            showDifference = true;
        }
    }
    padLine();

    moveLcd(0, 13);
    printText("Kol=");
    const uint8_t now = readRegister(37) >> 8;
    if (now & 0x30) {
        if (!(now & 0xC0)) toneAlarm();  // the bath sensor has sounded already
        printText(now & 0x10 ? "UNTERBROCHEN" : "KURZSCHLUSS");
    } else {
        const int16_t collector = signedRegister(0);
        printNumber(collector);
        text("° ");
        if (showDifference) {
            const int difference = collector - signedRegister(1);
            // The extra blank comes only when both the collector value and the difference lie
            // between 0 and 999.
            if (collector >= 0 && collector < 1000 && difference >= 0 && difference < 1000) putLcdChar(' ');
            printNumber(static_cast<int16_t>(difference));
            text("°C");
        }
    }
    endPane();
}

void drawSystemPane() {
    runPeriodicTasks();
    const uint16_t uniInput = readRegister(167);
    const bool velmora = deviceIdentity.deviceModel == MODEL_VELMORA;
    moveLcd(0, 18);
    // Bit 6 of register 167's high byte raises the universal-input alarm, which is shown only in
    // phase 1.
    if (phase1() && ((uniInput >> 8) & 0x40)) {
        printText(velmora ? "VEL " : "KRT ");
        printAlarmWord("ALARM");
        printText(" Univer\nsaleingang aktiv");
        toneAlarm();
        endPane();
        return;
    }
    const uint16_t modes = readRegister(4);
    const uint8_t firmware = deviceIdentity.firmwareVersion;
    const std::string& name = deviceIdentity.deviceName;
    // A name of eight blanks counts as unset. Like firmware 14 or below, it shows the model and
    // version instead.
    if (phase1() && firmware > 14 && name != "        ") {
        // The name is the controller's text, not a display text: its bytes
        // are shown as they are (1 to 7 are the display's umlauts and arrow),
        // except those the display would take as a control, which are blanks.
        for (const char c : name) {
            const auto byte = static_cast<uint8_t>(c);
            putLcdChar(displayControl(byte) ? ' ' : byte);
        }
    } else {
        printText(velmora ? "VEL v" : "KRT v");
        // The last two decimal digits of the firmware are shown: 23 prints "v2.3".
        putLcdChar(static_cast<uint8_t>('0' + firmware / 10 % 10));
        putLcdChar('.');
        putLcdChar(static_cast<uint8_t>('0' + firmware % 10));
    }
    putLcdChar(' ');
    // Phase 1 shows the expert flag, bit 2 of the display settings. The other phase shows whether
    // bit 15 of register 4 has the device off.
    if (phase1()) printText(settingsMemory.displaySettings & 0x04 ? " expert " : " -easy- ");
    else printText(modes & 0x8000 ? " Aus~ off" : " Auto~ auto");
    padLine();

    moveLcd(0, 19);
    // Phase 1 reads the date from the clock chip. The other phase shows the status clock with the
    // chip's seconds.
    if (phase1()) {
        uint8_t day = 0, month = 0, year = 0;
        readClockDate(day, month, year);
        printDate(day, month, year);
    } else {
        printTime(controllerStatus.clockHour, controllerStatus.clockMinute);
        putLcdChar(':');
        // The clock chip keeps its seconds in BCD.
        printTwoDigits(bcdToBin(readClock(0) & 0x7F));
    }
    putLcdChar(' ');
    if (phase1()) {
        // A weekday of 0 shows "?WTag?", and weekdays 1 to 7 pick names 0 to 6.
        const uint8_t weekday = readClock(3) & 0x07;
        if (weekday == 0) printText("?WTag?");
        else printItem(WEEKDAY_NAMES, weekday - 1);
    } else if (velmora && firmware >= 20) {
        const uint16_t options = readRegister(6);
        printText(" UA=");
        // If bit 3 of register 6 is set, the line shows "Ein: "; if it is clear, "Aus: ".
        onOff(!(options & 0x0008));
    } else {
        const int16_t deviceTemperature = signedRegister(40);
        numberFormat.decimalPoint = true;
        // endPane clears both of these flags again.
        numberFormat.fourDigits = true;
        printNumber(deviceTemperature);
        text("°C");
    }
    endPane();
}
