// The backwash pane (the valve's state machine) and the level pane (level
// control with its electrodes) of the Info screen.
#include "link/transactions.h"
#include "panel/electrodes.h"
#include "monitor/info_panes.h"
#include "monitor/schedule_lookahead.h"
#include "session/controller_status.h"
#include "session/session.h"
#include "panel/display.h"
#include "panel/hooks.h"
#include "panel/tones.h"

#include <array>

namespace {
// The pane tests two status flags. Without VALVE_ANSWERS it only says that no valve is connected.
// Without VALVE_POSITION_VALID while the valve countdown is zero, the first line raises the valve
// alarm.
constexpr uint8_t VALVE_ANSWERS = 0x40;
constexpr uint8_t VALVE_POSITION_VALID = 0x80;
constexpr uint8_t BACKWASH_DAYS = 1;  // settings byte of clock address 9
constexpr size_t VALVE_PHASES = 10;   // the valve phase texts follow the states

// Backwash states 0..9, then the valve phases 0..3; states 10..13 show the
// valve phases, 14 and 15 nothing.
const std::array<const char*, 14> BACKWASH_TEXTS = {
    "Aus: Gerät", "Aus: Hand", "", "aktiv=Man", "aktiv=Ext", "aktiv=Tag", "aktiv=Std",
    "aktiv=Wdh", "Tag+BetrH", "Niveaureg", "Filt. ", "Nach. ", "", "Rück. ",
};

void text(const char* utf8) { printText(lcd(utf8)); }
// States 14 and 15 fall outside the table and print nothing, which leaves the rest of the line to
// padLine.
void backwashText(uint8_t state) {
    if (state < BACKWASH_TEXTS.size()) text(BACKWASH_TEXTS[state]);
}
// The Info screen flips infoPhase for each pass, so every pane alternates between its phase-1 view
// and its other view.
bool phase1() { return infoPaneState.infoPhase == 1; }
bool laterVelmora() { return deviceIdentity.deviceModel == MODEL_VELMORA && deviceIdentity.firmwareVersion >= 20; }
}  // namespace

void drawBackwashPane() {
    runPeriodicTasks();
    const uint16_t modes = readRegister(4);
    // The backwash state is the top four bits of register 7, from 0 to 15; for example, 0x2345
    // gives 2, the automatic case below.
    const uint8_t b = readRegister(7) >> 12;
    const uint8_t flags = controllerStatus.statusFlags;
    const uint8_t countdown = controllerStatus.valveCountdown;
    moveLcd(0, 3);
    text("RÜCKSP ");

    uint8_t lineState = b;  // what line 4 goes by
    bool repeat = false;
    auto stateText = [&](uint8_t s) {
        // Read on every model; only the VELMORA refills.
        const uint16_t inputs = readRegister(3);
        // The refill flag is bit 3 of register 3. In phase 1 "Nachfüllen" replaces the state text,
        // and in the other phase the state text shows, so the two alternate.
        const bool refilling = deviceIdentity.deviceModel == MODEL_VELMORA && (inputs & 0x08);
        if (phase1() && refilling) text("Nachfüllen");
        else backwashText(s);
    };
    if (!(flags & VALVE_ANSWERS)) {
        text("kein Ventil");
        padLine();
        moveLcd(0, 4);
        text("angeschlossen");
        padLine();
        return;
    }
    // This branch does not return: the second line still shows the valve phase with "VENTIL" or
    // "PRÜFEN!". When the alarm is held back, the first line holds only "RÜCKSP ".
    if (!(flags & VALVE_POSITION_VALID) && countdown == 0) {
        const bool switchedOff = modes & 0x8000;
        // Switched off, the valve is watched only when the protection is
        // set to run while off.
        if (!switchedOff || (readRegister(32) & 0x08)) {
            printAlarmWord("A L A R M");
            toneAlarm();
        }
    } else if (b <= 1) {
        backwashText(b);
        padLine();
        moveLcd(0, 4);
        padLine();
        return;
    } else if (b == 2) {
        repeat = readRegister(31) & 0x8000;
        const uint8_t hours = readRegister(28) & 0xFF;
        // Bit 7 names no day, here as in the look-ahead.
        const uint8_t days = settingsMemory.settingsBytes[BACKWASH_DAYS] & 0x7F;
        // The text follows which settings are set: hours and days give 8, only hours give 6, only
        // days give 5, and neither gives 2. For example, hours 12 with days 0 gives 6,
        // "aktiv=Std".
        const uint8_t s = hours && days ? 8 : hours ? 6 : days ? 5 : 2;
        if (repeat) {
            const uint8_t used = readRegister(31) & 0xFF;
            printText("Wiedh ");
            // This shows the repeats left out of five; a used count of 2 prints "3/5".
            putLcdChar(static_cast<uint8_t>('0' + (5 - used)));
            printText("/5");
            // Only a repeat makes the second line follow the derived state. Otherwise lineState
            // stays 2 and the second line shows the next backwash.
            lineState = s;
        } else {
            stateText(s);
        }
    } else {
        stateText(b);
    }
    padLine();

    moveLcd(0, 4);
    // The valve phase is bits 13 and 14 of register 4. Phase p picks text 10 + p, so phase 3 shows
    // "Rück. " and phase 2 shows nothing.
    const uint8_t valvePhase = (readRegister(4) >> 13) & 3;
    // A running countdown shows the wait. A zero countdown here means the position is not valid,
    // which is the case alarmed on the first line.
    if (countdown != 0 || !(flags & VALVE_POSITION_VALID)) {
        backwashText(static_cast<uint8_t>(VALVE_PHASES + valvePhase));
        if (countdown != 0) {
            printText("warte ");
            printNumber(countdown);
        } else {
            text(phase1() ? "VENTIL" : "PRÜFEN!");
        }
    } else if (valvePhase != 0) {
        backwashText(static_cast<uint8_t>(VALVE_PHASES + valvePhase));
        bool shown = false;
        if (laterVelmora()) {
            const uint8_t options = readRegister(6) >> 8;
            // Bit 2 of the options enables this line, and bit 0 or bit 1 must also be set; bit 1
            // picks "Gebl " over "Entl ". Otherwise the remaining time below is shown, if it is
            // not zero.
            if ((options & 0x04) && (options & 0x03)) {
                printText(options & 0x02 ? "Gebl " : "Entl ");
                printDuration(static_cast<int16_t>(readRegister(38)));
                shown = true;
            }
        }
        if (!shown) {
            const uint16_t remaining = readRegister(38);
            if (remaining != 0) {
                printText("noch ");
                printDuration(static_cast<int16_t>(remaining));
            }
        }
    } else {
        switch (lineState) {
            case 2: showNextBackwash(); break;
            case 3: case 4: text("Nachfüllen warte"); break;
            case 5:
                if (repeat) {
                    printText("in ");
                    // Bits 8 to 13 of register 31 hold the minutes; for example, 0x0A05 gives 10,
                    // while its low byte 5 is the used count.
                    printTwoDigits((readRegister(31) >> 8) & 0x3F);
                    printText(" Minuten");
                } else {
                    text("Nachfüllen warte");
                }
                break;
            case 6: case 8:
                if (repeat) {
                    const uint8_t hours = readRegister(28) & 0xFF;
                    printText("in ");
                    printTwoDigits(static_cast<uint8_t>(filterMinutesToBackwash(hours, readRegister(26))));
                    printText(" FilterMin");
                } else {
                    text("Nachfüllen warte");
                }
                break;
            default: break;
        }
    }
    padLine();
}

void drawLevelPane() {
    runPeriodicTasks();
    const uint16_t modes = readRegister(4);
    const uint16_t level = readRegister(164);
    // Register 164 carries the level flags in both bytes. The checks below are tried in order, and
    // the first match fills the first line.
    const uint8_t low = level & 0xFF;
    const uint8_t high = level >> 8;
    moveLcd(0, 15);
    printText("NIV  ");
    bool maxFill = high & 0x40;
    bool electrodeFault = false;
    // If neither bit 1 nor bit 2 is set, no level control is present. The first line then says
    // "nicht" and the second ends with " vorhanden!".
    const bool present = (low & 6) != 0;
    if (!present) {
        printText("nicht");
        maxFill = false;
    } else if (high & 0x10) {
        electrodeFault = true;
        printAlarmWord("A L A R M");
        toneAlarm();
    } else if (low & 0x20) {
        printAlarmWord("A L A R M");
        toneAlarm();
    } else if ((low & 0x40) || (high & 0x80)) {
        if (phase1()) text(low & 0x40 ? "Überfüllung" : "Trockenlauf");
        else printAlarmWord("A L A R M");
        toneAlarm();
    } else if (low & 0x80) {
        if (high & 0x20) text(phase1() ? "überschritten" : "MaxZwangEin");
        else printText(phase1() ? "Zwangs Ein" : "Filter");
    } else if (modes & 0x8000) {
        text("Gerät Aus");
    } else if (low & 0x04) {
        printText(phase1() ? "Freigabe" : "Filter");
    }
    padLine();

    moveLcd(0, 16);
    const uint8_t pattern = electrodePattern(low);
    if (phase1()) {
        if (electrodeFault) {
            printText("Elektrodenfehler");
        } else {
            drawElectrodeLegend(pattern);
            if (!present) {
                printText(" vorhanden!");
            } else {
                if (low & 0x20) text(" Füllfehler");
                if (maxFill) text(" überschritten");
                else if (modes & 0x1000) text(" Nachfüllen");
                else if (!(low & 0x01)) printText(" Hand Aus");
            }
        }
    } else {
        drawElectrodeRow(pattern, high);
        if (!present) printText(" vorhanden!");
        else if (maxFill) text(" MaxFüllzeit");
        else if ((modes & 0x1000) || !(low & 0x01)) text(" Nachfüllen");
    }
    padLine();
}
