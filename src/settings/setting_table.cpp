// The table of settings and their rendering. A value is drawn on the
// emulated display by the same printers the menus and editors use, then
// read back from it, so the record says exactly what the menu shows.
#include "settings/setting_table.h"

#include "link/transactions.h"
#include "panel/display.h"
#include "panel/editors.h"
#include "panel/menu.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "prompts/filter_prompts.h"
#include "session/session.h"
#include "settings/backwash_menu.h"
#include "settings/day_picker.h"
#include "settings/filter_menu.h"
#include "settings/level_menu.h"
#include "settings/setting_lists.h"

#include <functional>
#include <string_view>

namespace {

// Keeps one table of settings for the panel's menus and turns raw register and clock-byte values
// into the text the menus would show. Each row gives a branch, a menu path, a kind that picks its
// printer, where its raw value comes from, and a predicate on model and firmware that decides
// whether the row exists. settingSources lists, for one branch, the registers and clock bytes each
// row needs, and render reads exactly those through Values. drawn draws the value on the cleared
// emulated display in German and reads the two LCD lines back, then restores every piece of
// display state it touched. renderSettings sets the device identity for the requested model and
// firmware, renders each applying row branch by branch, and blanks a row's value when any of its
// inputs is missing.
enum class Shows {
    Item,         // a list item chosen by a register or clock-byte field
    Temperature,  // editRegisterValue in tenths of a degree
    Flow,         // editRegisterValue in hundredths of m3/h
    Byte,         // editByte on a register byte
    Time,         // hours and minutes in two clock bytes
    Days,         // the day picker's fields of a clock byte
    Program,      // a filter program's summary
    Threshold,    // the motor-protection trip current
    Percent,      // the trip threshold percentage
    Sensitivity,  // the level sensitivity
    Text,         // a register-held text block
    WeekInterval, // the backwash "Häufigkeit" list from clock byte 60
    SolarUsed,    // "Solar wird" from the solar mode
    OutputMode,   // the universal output mode with the backwash fan
};

using Has = bool (*)(uint8_t model, uint8_t firmware);

// One row of the table. How each field is used depends on shows: an Item reads a bit field through
// shift and mask, a Byte uses shift to pick a byte, and the other kinds use source alone.
struct Setting {
    const char* branch;
    const char* path;
    Shows shows;
    uint8_t source;  // register, clock address, program or text block number
    bool clock = false;  // an Item field of a clock byte
    // Bit offset of an Item's field. For a Byte row it is 8 to take the high byte and 0 for the
    // low byte.
    uint8_t shift = 0;
    // Applied after the shift. A mask of 3 keeps two bits, so shift 6 with mask 3 reads bits 6 and
    // 7.
    uint8_t mask = 1;
    // The list an Item, WeekInterval or SolarUsed row indexes with its field value.
    std::string_view list{};
    // Editor limits handed to the printers. For temperatures they are in tenths, so 50 and 450
    // mean 5.0 and 45.0 °C.
    int16_t min = 0;
    int16_t max = 0;
    uint8_t flags = 0;    // editByte flags
    // Appended after the drawn text, outside the display, so the display width never cuts it.
    const char* unit = "";
    Has has = nullptr;    // always when null
};

// Clock byte that holds the motor-protection factor, read together with the threshold register.
constexpr uint8_t CLOCK_MOTOR_FACTOR = 8;
constexpr uint8_t CLOCK_BACKWASH_DAYS = 9;
constexpr uint8_t CLOCK_BACKWASH_HOUR = 10;
constexpr uint8_t CLOCK_BACKWASH_MINUTE = 11;
constexpr uint8_t CLOCK_DISPLAY_SETTINGS = 13;
// First clock byte of the nine filter programs, each PROGRAM_BYTES long. Program p starts at 14 +
// 5p, so P9 (p = 8) uses bytes 54 to 58.
constexpr uint8_t CLOCK_PROGRAMS = 14;
constexpr uint8_t CLOCK_WEEK_INTERVAL = 60;
constexpr uint8_t PROGRAM_BYTES = 5;
constexpr uint8_t FLOW_EDITOR_REGISTER = 25;  // the editor's title of the flow kept in 143
constexpr uint8_t REG_FLOW = 143;
constexpr uint8_t REG_THRESHOLD = 25;
constexpr uint8_t REG_MODES = 4;
constexpr uint8_t REG_OPTIONS = 6;
constexpr uint8_t REG_PROTECTION = 32;
// A trip current at or below this value is drawn as the not-adjusted message instead of a current.
constexpr uint16_t NOT_ADJUSTED = 256;
// Top two bits of the display-settings byte. drawn clears them so the printers produce the German
// text.
constexpr uint8_t LANGUAGE_BITS = 0xC0;

// Row predicates of type Has. A row is listed and rendered only when its predicate returns true.
bool notKrt03(uint8_t model, uint8_t) { return model != MODEL_KRT03VEL; }
bool velmora(uint8_t model, uint8_t) { return model == MODEL_VELMORA; }
bool krt04(uint8_t model, uint8_t) { return model == MODEL_KRT04VEL; }
bool krt03(uint8_t model, uint8_t) { return model == MODEL_KRT03VEL; }
// Velmora with firmware 20 or higher.
bool velmoraNew(uint8_t model, uint8_t firmware) { return model == MODEL_VELMORA && firmware > 19; }
// Gives the narrow 10 to 60 second range to every model except the KRT03VEL and the newer Velmora,
// which has its own 10 to 120 second row.
bool backwashNarrow(uint8_t model, uint8_t firmware) { return notKrt03(model, firmware) && !velmoraNew(model, firmware); }
// Firmware 15 and above offers the adjustable trip percentage.
bool adjustable(uint8_t, uint8_t firmware) { return firmware > 14; }
// threeHours and eightHours split at firmware 18, so exactly one of the two caloric HandEin-Schutz
// rows applies for any firmware.
bool threeHours(uint8_t, uint8_t firmware) { return firmware > 18; }
bool eightHours(uint8_t, uint8_t firmware) { return firmware <= 18; }
// Flow rows: firmware 15 to 17 uses the old limits and 18 or higher the new ones. Below 15 neither
// flow row applies.
bool flowOld(uint8_t, uint8_t firmware) { return firmware > 14 && firmware < 18; }
bool flowNew(uint8_t, uint8_t firmware) { return firmware >= 18; }
bool outputPlain(uint8_t model, uint8_t firmware) { return model != MODEL_KRT04VEL && !velmoraNew(model, firmware); }

// Branch names are matched against a row's branch. The Anschlussklemmen rows still have paths
// under "System >".
constexpr const char* FILTER = "Filter";
constexpr const char* BACKWASH = "Rückspülung";
constexpr const char* CALORIC = "Konvent. Heizung";
constexpr const char* SOLAR = "Solarheizung";
constexpr const char* LEVEL = "Niveauregler";
constexpr const char* SYSTEM = "System";
constexpr const char* CONNECTORS = "Anschlussklemmen";

// Builds an Item row that reads a bit field of a register. clock stays false.
Setting item(const char* branch, const char* path, uint8_t reg, uint8_t shift, uint8_t mask, std::string_view list,
             Has has = nullptr) {
    Setting s{branch, path, Shows::Item, reg};
    s.shift = shift;
    s.mask = mask;
    s.list = list;
    s.has = has;
    return s;
}

// Builds an Item row on the display-settings clock byte, always in the System branch.
Setting display(const char* path, uint8_t shift, uint8_t mask, std::string_view list) {
    Setting s = item(SYSTEM, path, CLOCK_DISPLAY_SETTINGS, shift, mask, list);
    s.clock = true;
    return s;
}

// Builds a Temperature row with limits in tenths and the degree unit.
Setting temperature(const char* branch, const char* path, uint8_t reg, int16_t min, int16_t max) {
    Setting s{branch, path, Shows::Temperature, reg};
    s.min = min;
    s.max = max;
    s.unit = " °C";
    return s;
}

// Builds a Byte row. high selects the upper byte of the register through a shift of 8.
Setting byteOf(const char* branch, const char* path, uint8_t reg, bool high, int16_t min, int16_t max, uint8_t flags,
               const char* unit, Has has = nullptr) {
    Setting s{branch, path, Shows::Byte, reg};
    s.shift = high ? 8 : 0;
    s.min = min;
    s.max = max;
    s.flags = flags;
    s.unit = unit;
    s.has = has;
    return s;
}

// Builds a row whose kind fixes how it is read and drawn. Only branch, path, source and predicate
// are set.
Setting shown(const char* branch, const char* path, Shows shows, uint8_t source, Has has = nullptr) {
    Setting s{branch, path, shows, source};
    s.has = has;
    return s;
}

// Returns a copy of the row with another predicate, so one prepared row can be pushed under
// several conditions.
Setting hasOnly(Setting s, Has has) {
    s.has = has;
    return s;
}

// Within a branch, rows are listed and rendered in push order. Rows that share a path carry
// predicates that are meant to pick one of them per model and firmware.
std::vector<Setting> buildTable() {
    std::vector<Setting> t;
    // Filter
    t.push_back(item(FILTER, "Filter > Auto-Aus-Hand", REG_MODES, 0, 3, lists::FILTER_MODE));
    static const char* const PROGRAMS[] = {
        "Filter > Filterzeiten > P1", "Filter > Filterzeiten > P2", "Filter > Filterzeiten > P3",
        "Filter > Filterzeiten > P4", "Filter > Filterzeiten > P5", "Filter > Filterzeiten > P6",
        "Filter > Filterzeiten > P7", "Filter > Filterzeiten > P8", "Filter > Filterzeiten > P9"};
    // Nine Program rows. Their source is the program index 0 to 8, not a register.
    for (uint8_t p = 0; p < 9; ++p) t.push_back(shown(FILTER, PROGRAMS[p], Shows::Program, p));
    t.push_back(shown(FILTER, "Filter > Motorschutz > Auslösestrom", Shows::Threshold, REG_THRESHOLD));
    // Reads the low byte of register 139. The high byte of the same register is the dosing delay
    // further down.
    t.push_back(shown(FILTER, "Filter > Motorschutz > Auslösestrom ändern", Shows::Percent, 139, adjustable));
    // ExtEin and ExtAus share register 3, in bits 0 and 1 and bits 4 and 5.
    t.push_back(item(FILTER, "Filter > Externe Eingänge > ExtEin", 3, 0, 3, lists::EXT_IN));
    t.push_back(item(FILTER, "Filter > Externe Eingänge > ExtAus", 3, 4, 3, lists::EXT_OUT));
    t.push_back(item(FILTER, "Filter > Handein-Schutz", REG_PROTECTION, 5, 1, lists::MANUAL_ON_8_HOURS));

    // Backwash
    t.push_back(item(BACKWASH, "Rückspülung > Auto-Aus-Start", REG_MODES, 6, 3, lists::BACKWASH_MODE, notKrt03));
    t.push_back(byteOf(BACKWASH, "Rückspülung > Einstellungen > Ventilzeiten > Rückspülzeit", 27, false, 1, 12, 0,
                       " Minuten", notKrt03));
    t.push_back(byteOf(BACKWASH, "Rückspülung > Einstellungen > Ventilzeiten > Nachspülzeit", 27, true, 10, 120, 0,
                       " Sekunden", velmoraNew));
    t.push_back(byteOf(BACKWASH, "Rückspülung > Einstellungen > Ventilzeiten > Nachspülzeit", 27, true, 10, 60, 0,
                       " Sekunden", backwashNarrow));
    t.push_back(byteOf(BACKWASH, "Rückspülung > Einstellungen > Ventilzeiten > Entleerzeit", 41, false, 1, 30, 0,
                       " Minuten", velmoraNew));
    t.push_back(byteOf(BACKWASH, "Rückspülung > Einstellungen > Ventilzeiten > Gebläsezeit", 41, true, 2, 10, 0,
                       " Minuten", velmoraNew));
    t.push_back(byteOf(BACKWASH, "Rückspülung > Einstellungen > Startzeit(en) > FilterbetriebStd", 28, false, 5, 255,
                       EDIT_OFF_BELOW_MIN, " Filterstunden", notKrt03));
    t.push_back(shown(BACKWASH, "Rückspülung > Einstellungen > Startzeit(en) > Rückspültag(e) > Uhrzeit", Shows::Time,
                      CLOCK_BACKWASH_HOUR, notKrt03));
    t.push_back(shown(BACKWASH, "Rückspülung > Einstellungen > Startzeit(en) > Rückspültag(e) > Wochentag(e)",
                      Shows::Days, CLOCK_BACKWASH_DAYS, notKrt03));
    t.push_back(shown(BACKWASH, "Rückspülung > Einstellungen > Startzeit(en) > Rückspültag(e) > Häufigkeit",
                      Shows::WeekInterval, CLOCK_WEEK_INTERVAL, notKrt03));
    t.push_back(item(BACKWASH, "Rückspülung > Einstellungen > Rücksp. pulsen", 5, 7, 1, lists::PULSE_FILTER, notKrt03));
    t.push_back(item(BACKWASH, "Rückspülung > Einstellungen > Ventiltype", REG_OPTIONS, 10, 3, lists::VALVE_TYPE, krt04));

    // Caloric heater
    t.push_back(item(CALORIC, "Konvent. Heizung > Auto-Aus-Hand", REG_MODES, 4, 3, lists::CALORIC_MODE));
    t.push_back(temperature(CALORIC, "Konvent. Heizung > Badtemperatur", 11, 50, 450));
    t.push_back(temperature(CALORIC, "Konvent. Heizung > Regler Einstell. > Hysterese", 22, 4, 150));
    // Register 33 holds both delays: the low byte here and the high byte in the solar row.
    t.push_back(byteOf(CALORIC, "Konvent. Heizung > Regler Einstell. > Verzögerung", 33, false, 0, 255, 0, " Sek"));
    t.push_back(byteOf(CALORIC, "Konvent. Heizung > Regler Einstell. > MessTest HeizEin > Dauer", 29, false, 10, 255,
                       0, " Sek"));
    t.push_back(byteOf(CALORIC, "Konvent. Heizung > Regler Einstell. > MessTest HeizEin > Intervall", 29, true, 10,
                       255, 0, " Min"));
    static const char* const CALORIC_TEST[] = {
        "Konvent. Heizung > Regler Einstell. > MessTest HeizEin > Was einschalten > Filter",
        "Konvent. Heizung > Regler Einstell. > MessTest HeizEin > Was einschalten > Solar",
        "Konvent. Heizung > Regler Einstell. > MessTest HeizEin > Was einschalten > Kalorisch"};
    // Caloric switch-on tests are register 6 bits 0 to 2. The solar tests use bits 3 to 5 with the
    // same lists.
    for (uint8_t k = 0; k < 3; ++k)
        t.push_back(item(CALORIC, CALORIC_TEST[k], REG_OPTIONS, k, 1, lists::SWITCH_ON_TEST[k]));
    t.push_back(item(CALORIC, "Konvent. Heizung > Abhängigkeiten > Filter zuschalten", 5, 0, 3,
                     lists::FILTER_FOR_HEATING));
    t.push_back(item(CALORIC, "Konvent. Heizung > Abhängigkeiten > Filter Verrieg.", 5, 2, 1, lists::CALORIC_WITH_FILTER));
    t.push_back(item(CALORIC, "Konvent. Heizung > Abhängigkeiten > Verrieg. Solar", 5, 3, 1, lists::CALORIC_WITH_SOLAR));
    t.push_back(item(CALORIC, "Konvent. Heizung > Schutz > HandEin-Schutz", REG_OPTIONS, 6, 1, lists::MANUAL_ON_3_HOURS,
                     threeHours));
    t.push_back(item(CALORIC, "Konvent. Heizung > Schutz > HandEin-Schutz", REG_OPTIONS, 6, 1, lists::MANUAL_ON_8_HOURS,
                     eightHours));
    t.push_back(temperature(CALORIC, "Konvent. Heizung > Schutz > Bad-Frostschutz", 13, -300, 150));
    t.push_back(temperature(CALORIC, "Konvent. Heizung > Alarm > Min-Badtemp", 14, -300, 400));
    t.push_back(temperature(CALORIC, "Konvent. Heizung > Alarm > Max-Badtemp", 15, 150, 990));
    t.push_back(temperature(CALORIC, "Konvent. Heizung > Kalibrieren", 24, -150, 150));

    // Solar heater
    t.push_back(item(SOLAR, "Solarheizung > Auto-Aus-Hand", REG_MODES, 2, 3, lists::SOLAR_MODE));
    t.push_back(temperature(SOLAR, "Solarheizung > max. Badtemperat", 10, 150, 450));
    t.push_back(temperature(SOLAR, "Solarheizung > Differenztemp.", 9, 6, 200));
    t.push_back(temperature(SOLAR, "Solarheizung > Regler einstell. > Hysterese > Solar Max", 21, 4, 150));
    t.push_back(temperature(SOLAR, "Solarheizung > Regler einstell. > Hysterese > Solar Diff", 20, 4, 150));
    t.push_back(byteOf(SOLAR, "Solarheizung > Regler einstell. > Verzögerung", 33, true, 0, 255, 0, " Sek"));
    t.push_back(byteOf(SOLAR, "Solarheizung > Regler einstell. > MessTest Solar > Dauer", 30, false, 10, 255, 0, " Sek"));
    t.push_back(byteOf(SOLAR, "Solarheizung > Regler einstell. > MessTest Solar > Intervall", 30, true, 10, 255, 0,
                       " Min"));
    static const char* const SOLAR_TEST[] = {
        "Solarheizung > Regler einstell. > MessTest Solar > Was einschalten > Filter",
        "Solarheizung > Regler einstell. > MessTest Solar > Was einschalten > Solar",
        "Solarheizung > Regler einstell. > MessTest Solar > Was einschalten > Kalorisch"};
    // k + 3 places the solar switch-on tests in bits 3 to 5 of register 6.
    for (uint8_t k = 0; k < 3; ++k)
        t.push_back(item(SOLAR, SOLAR_TEST[k], REG_OPTIONS, static_cast<uint8_t>(k + 3), 1, lists::SWITCH_ON_TEST[k]));
    t.push_back(item(SOLAR, "Solarheizung > Abhängigkeiten > Filter Zuschalten", 5, 4, 3, lists::FILTER_FOR_HEATING));
    t.push_back(item(SOLAR, "Solarheizung > Abhängigkeiten > Verrieg. Filter", 5, 6, 1, lists::SOLAR_WITH_FILTER));
    t.push_back(temperature(SOLAR, "Solarheizung > Kühlung > Über", 12, 200, 990));
    t.push_back(temperature(SOLAR, "Solarheizung > Kühlung > Solarkühl Diff", 8, 6, 200));
    t.push_back(item(SOLAR, "Solarheizung > Schutz > HandEin-Schutz", REG_OPTIONS, 15, 1, lists::MANUAL_ON_8_HOURS));
    t.push_back(temperature(SOLAR, "Solarheizung > Schutz > Koll Frostschutz", 16, -300, 400));
    t.push_back(temperature(SOLAR, "Solarheizung > Schutz > Koll Überhitzsch", 17, 500, 1300));
    t.push_back(temperature(SOLAR, "Solarheizung > Alarm > Min-Kolltemp", 18, -300, 200));
    t.push_back(temperature(SOLAR, "Solarheizung > Alarm > Max-Kolltemp", 19, 450, 1500));
    t.push_back(item(SOLAR, "Solarheizung > Alarm > SolHeiz-Uhrzeit", REG_OPTIONS, 14, 1, lists::SOLAR_TIME_ALARM));
    t.push_back(temperature(SOLAR, "Solarheizung > Kalibrieren > Bad-Fühler", 24, -150, 150));
    t.push_back(temperature(SOLAR, "Solarheizung > Kalibrieren > Koll-Fühler", 23, -150, 150));

    // Level control
    t.push_back(item(LEVEL, "Niveauregler > Auto Nachfüllen", 164, 0, 1, lists::TOPPING_UP, velmora));
    t.push_back(item(LEVEL, "Niveauregler > Betriebsart", 164, 1, 3, lists::LEVEL_TYPE, velmora));
    t.push_back(byteOf(LEVEL, "Niveauregler > Einstellungen > max. Füllzeit", 166, false, 1, 240, EDIT_OFF_BELOW_MIN,
                       " Min", velmora));
    t.push_back(byteOf(LEVEL, "Niveauregler > Einstellungen > FltZwEin S1max", 166, true, 1, 240, EDIT_OFF_BELOW_MIN,
                       " Min", velmora));
    t.push_back(byteOf(LEVEL, "Niveauregler > Einstellungen > FltZwEin S1S2max", 167, false, 1, 240,
                       EDIT_OFF_BELOW_MIN, " Min", velmora));
    t.push_back(shown(LEVEL, "Niveauregler > Einstellungen > Empfindlichkeit", Shows::Sensitivity, 167, velmora));
    t.push_back(item(LEVEL, "Niveauregler > Schutz", 164, 3, 1, lists::FILL_TIME_STOP, velmora));
    t.push_back(item(LEVEL, "Niveauregler > Alarmieren", 164, 4, 1, lists::OVERFILL_ALARM, velmora));

    // System
    t.push_back(item(SYSTEM, "System > Auto-Aus", REG_MODES, 15, 1, lists::SYSTEM_MODE));
    t.push_back(item(SYSTEM, "System > Universalausgang", REG_OPTIONS, 11, 1, lists::UNIVERSAL_OUTPUT));
    // Starts from a temperature row for its limits and then turns it into a Flow row with its own
    // unit.
    Setting flow = temperature(SYSTEM, "System > Statistik > Solardurchfluss", REG_FLOW, 5, 2000);
    flow.shows = Shows::Flow;
    flow.unit = " m³/h";
    // push_back stores a copy, so raising max afterwards changes only the second row: 5 to 2000
    // for flowOld, 5 to 6000 for flowNew.
    t.push_back(hasOnly(flow, flowOld));
    flow.max = 6000;
    t.push_back(hasOnly(flow, flowNew));
    t.push_back(display("System > Bedienmodus > Modus", 2, 1, lists::USER_MODE));
    t.push_back(display("System > Interne Uhr > Sommerzeit Umst.", 0, 1, lists::SUMMER_TIME));
    t.push_back(display("System > Bedienteil > Töne", 3, 3, lists::KEY_SOUNDS));
    t.push_back(display("System > Bedienteil > Beleuchtung", 5, 1, lists::BACKLIGHT));
    t.push_back(item(SYSTEM, "System > Schutzfkt.&Alarm > bei Gerät aus", REG_PROTECTION, 3, 1,
                     lists::PROTECTION_WHILE_OFF));
    t.push_back(item(SYSTEM, "System > Schutzfkt.&Alarm > Restwärmenachl.", REG_PROTECTION, 4, 1, lists::RUN_ON_USE));
    t.push_back(item(SYSTEM, "System > Fernalarmierung > Aus-Ein-SMS", REG_OPTIONS, 12, 3, lists::REMOTE_ALARMING));
    // Text rows take a text block number as source. textBlockLayout maps it to registers.
    t.push_back(shown(SYSTEM, "System > Fernalarmierung > Vorwahl", Shows::Text, 1));
    t.push_back(shown(SYSTEM, "System > Fernalarmierung > Telefonnummer", Shows::Text, 2));
    t.push_back(shown(SYSTEM, "System > Fernalarmierung > Gerätename", Shows::Text, 0));

    // Connectors
    t.push_back(item(CONNECTORS, "System > Anschlussklemmen > Universaleingang > Aus-Modus", 167, 12, 3,
                     lists::INPUT_MODE_KRT03, krt03));
    t.push_back(item(CONNECTORS, "System > Anschlussklemmen > Universaleingang > Aus-Modus", 167, 12, 3,
                     lists::INPUT_MODE, notKrt03));
    t.push_back(item(CONNECTORS, "System > Anschlussklemmen > Universaleingang > Eingangsfunktion", 3, 2, 3,
                     lists::INPUT_FUNCTION));
    t.push_back(byteOf(CONNECTORS, "System > Anschlussklemmen > Universaleingang > Verzögerung", 165, true, 1, 240,
                       EDIT_OFF_BELOW_MIN, " Sek"));
    // The newer Velmora draws the output mode with the fan entry. outputPlain gives the plain list
    // to other models except the KRT04VEL.
    t.push_back(shown(CONNECTORS, "System > Anschlussklemmen > Universalausgang > Modus", Shows::OutputMode,
                      REG_PROTECTION, velmoraNew));
    t.push_back(item(CONNECTORS, "System > Anschlussklemmen > Universalausgang > Modus", REG_PROTECTION, 6, 3,
                     lists::OUTPUT_MODE, outputPlain));
    // The universal output, and so its conditions, is not offered for the KRT04VEL.
    static const char* const CONDITIONS[] = {
        "System > Anschlussklemmen > Universalausgang > Einschalten wenn > wenn Filter ein",
        "System > Anschlussklemmen > Universalausgang > Einschalten wenn > wenn Konvent ein",
        "System > Anschlussklemmen > Universalausgang > Einschalten wenn > wenn Solar ein",
        "System > Anschlussklemmen > Universalausgang > Einschalten wenn > beim Filtern",
        "System > Anschlussklemmen > Universalausgang > Einschalten wenn > beim Rückspülen",
        "System > Anschlussklemmen > Universalausgang > Einschalten wenn > beim Nachspülen",
        "System > Anschlussklemmen > Universalausgang > Einschalten wenn > beim Entleeren",
        "System > Anschlussklemmen > Universalausgang > Einschalten wenn > beim Füllen"};
    // The first three conditions, bits 0 to 2 of register 165, apply to every model but the
    // KRT03VEL. Bit 3 is the KRT03VEL's dosing condition.
    for (uint8_t k = 0; k < 3; ++k)
        t.push_back(item(CONNECTORS, CONDITIONS[k], 165, k, 1, lists::OUTPUT_CONDITIONS[k], notKrt03));
    t.push_back(item(CONNECTORS, "System > Anschlussklemmen > Universalausgang > Einschalten wenn > wenn Dosier. ein",
                     165, 3, 1, lists::OUTPUT_WITH_DOSING, krt03));
    // Conditions 3 to 7 are Velmora only and sit in bits 3 to 7 of register 165.
    for (uint8_t k = 3; k < 8; ++k)
        t.push_back(item(CONNECTORS, CONDITIONS[k], 165, k, 1, lists::OUTPUT_CONDITIONS[k], velmora));
    t.push_back(item(CONNECTORS, "System > Anschlussklemmen > Universalausgang > Einschalten wenn > wenn UniEin. ein",
                     3, 6, 1, lists::OUTPUT_WITH_INPUT, notKrt03));
    // Replaces the predicate just given to the row. The captureless lambda converts to a Has
    // pointer, so this row applies to every model except the KRT04VEL, the KRT03VEL included.
    t.back().has = [](uint8_t model, uint8_t) { return model != MODEL_KRT04VEL; };
    t.push_back(item(CONNECTORS, "System > Anschlussklemmen > Universalausgang > Einschalten wenn > wenn Trockenlauf",
                     3, 3, 1, lists::OUTPUT_WITH_DRY_RUN, velmora));
    t.push_back(shown(CONNECTORS, "System > Anschlussklemmen > Solarheizung", Shows::SolarUsed, REG_MODES));
    t.push_back(item(CONNECTORS, "System > Anschlussklemmen > Dosierung > bei Extern Ein", 167, 15, 1,
                     lists::DOSE_WITH_INPUT));
    t.push_back(byteOf(CONNECTORS, "System > Anschlussklemmen > Dosierung > Verzögerung", 139, true, 1, 240,
                       EDIT_OFF_BELOW_MIN, " Sek"));
    return t;
}

// Built on first use and shared afterwards.
const std::vector<Setting>& table() {
    static const std::vector<Setting> t = buildTable();
    return t;
}

// A row without a predicate applies to every model and firmware.
bool applies(const Setting& s, uint8_t model, uint8_t firmware) { return !s.has || s.has(model, firmware); }

// Lists the inputs of a row in the same way render reads them, so that collecting these sources
// and then rendering leaves no value missing.
SettingSource sourceOf(const Setting& s) {
    SettingSource src{s.path, {}, {}};
    switch (s.shows) {
        case Shows::Item:
            if (s.clock) src.clockBytes.push_back(s.source);
            else src.registers.push_back(s.source);
            break;
        // Time always needs both the hour byte and the minute byte, whatever the row's source.
        case Shows::Time: src.clockBytes = {CLOCK_BACKWASH_HOUR, CLOCK_BACKWASH_MINUTE}; break;
        case Shows::Days:
        case Shows::WeekInterval: src.clockBytes.push_back(s.source); break;
        case Shows::Program:
            // A program's five consecutive clock bytes. P1 reads 14 to 18.
            for (uint8_t b = 0; b < PROGRAM_BYTES; ++b)
                src.clockBytes.push_back(static_cast<uint8_t>(CLOCK_PROGRAMS + PROGRAM_BYTES * s.source + b));
            break;
        case Shows::Threshold:
            // The trip current also needs the motor factor clock byte, even when it ends up drawn
            // as not adjusted.
            src.registers.push_back(s.source);
            src.clockBytes.push_back(CLOCK_MOTOR_FACTOR);
            break;
        case Shows::Text: {
            const TextBlock block = textBlockLayout(s.source);
            for (int i = 0; i < block.registers; ++i)
                src.registers.push_back(static_cast<uint8_t>(block.firstRegister + i));
            break;
        }
        // The output mode with the fan reads a bit of register 6 as well as its own register 32.
        case Shows::OutputMode: src.registers = {REG_OPTIONS, REG_PROTECTION}; break;
        // Temperature, Flow, Byte, Percent, Sensitivity and SolarUsed each read only the register
        // named by source.
        default: src.registers.push_back(s.source); break;
    }
    return src;
}

// How many items a list of items offers in German.
int itemCount(std::string_view items) {
    // Counts '_' separators up to the first '~'. "a_b_c" gives 3, and an empty list still counts
    // as 1.
    int n = 1;
    for (char c : items) {
        if (c == '~') break;
        if (c == '_') ++n;
    }
    return n;
}

std::string trimmed(const std::string& text) {
    const size_t from = text.find_first_not_of(' ');
    // A line of only blanks, or an empty one, becomes "".
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

// Draws on a cleared display in German and reads back what it shows: the
// two lines, each without the blanks around it, one blank between them.
std::string drawn(const std::function<void()>& draw) {
    // Everything the printers may change is saved here and put back after reading, so drawing a
    // value leaves the session's display as it was.
    const auto cells = screen.cells;
    const auto column = screen.column;
    const auto row = screen.row;
    const uint8_t attr = screen.attr;
    const DisplayState display = displayState;
    const NumberFormat format = numberFormat;
    const uint8_t settings = settingsMemory.displaySettings;
    settingsMemory.displaySettings &= static_cast<uint8_t>(~LANGUAGE_BITS);

    clearLcd();
    draw();
    std::string shown;
    for (int line = 0; line < 2; ++line) {
        const std::string text = trimmed(cp437ToUtf8(lcdLineText(line)));
        // Empty lines are skipped, so a one-line value has no stray blank. "  12.5  " over an
        // empty line reads back as "12.5".
        if (text.empty()) continue;
        if (!shown.empty()) shown += ' ';
        shown += text;
    }

    // Restored in reverse order of saving.
    settingsMemory.displaySettings = settings;
    numberFormat = format;
    displayState = display;
    screen.cells = cells;
    screen.column = column;
    screen.row = row;
    screen.attr = attr;
    return shown;
}

// Reads raw values for one row. A missing register or clock byte reads as 0 and clears complete,
// and renderSettings then leaves that row's value empty.
struct Values {
    const SettingsRaw& raw;
    bool complete = true;
    uint16_t reg(uint8_t r) {
        const auto it = raw.registers.find(r);
        if (it == raw.registers.end()) complete = false;
        return it == raw.registers.end() ? 0 : it->second;
    }
    uint8_t clock(uint8_t a) {
        const auto it = raw.clock.find(a);
        if (it == raw.clock.end()) complete = false;
        return it == raw.clock.end() ? 0 : it->second;
    }
};

// The item the menu widget shows for the value.
std::string listItem(std::string_view list, int value) {
    // The list passes through lcd and menuItems just as the menu widget gets it, so item numbering
    // matches the menu.
    const std::string text = lcd(list);
    const std::string_view items = menuItems(text);
    // A field value past the list end gives "?" and the number: value 5 on a 3-item list gives
    // "?5".
    if (value >= itemCount(items)) {
        std::string unknown(1, '?');
        unknown += std::to_string(value);
        return unknown;
    }
    // The whole item: the display would cut a long one at its edge.
    std::string glyphs;
    // Each character is mapped through the LCD glyphs and then converted from CP437 to UTF-8, the
    // same path drawn text takes.
    for (char c : itemText(items, value)) glyphs += static_cast<char>(lcdGlyph(static_cast<uint8_t>(c)));
    return cp437ToUtf8(glyphs);
}

std::string render(const Setting& s, Values& v) {
    switch (s.shows) {
        case Shows::Item: {
            const unsigned field = s.clock ? v.clock(s.source) : v.reg(s.source);
            // Example: Backwash Auto-Aus-Start uses shift 6 with mask 3, so register 4 holding
            // 0x00C0 selects item 3.
            return listItem(s.list, static_cast<int>((field >> s.shift) & s.mask));
        }
        case Shows::Temperature:
        case Shows::Flow: {
            // Read as signed so frost limits work: a register holding 0xFED4 is -300 tenths, -30.0
            // °C.
            const auto value = static_cast<int16_t>(v.reg(s.source));
            // The flow is formatted with the editor settings of register 25 while the value itself
            // comes from register 143.
            const uint8_t editorRegister = s.shows == Shows::Flow ? FLOW_EDITOR_REGISTER : s.source;
            return drawn([&] {
                       useRegisterValueFormat(s.min, s.max, editorRegister);
                       printNumber(value);
                   }) +
                   s.unit;
        }
        case Shows::Byte: {
            // The shift picks the high or low byte. The mask then drops the other byte.
            const int value = (v.reg(s.source) >> s.shift) & 0xFF;
            // With EDIT_OFF_BELOW_MIN set, a value below min gets no unit. FilterbetriebStd
            // holding 3 against a min of 5 has no " Filterstunden" appended.
            const bool off = (s.flags & EDIT_OFF_BELOW_MIN) && value < s.min;
            return drawn([&] {
                       printByteValue(s.flags, static_cast<int8_t>(s.min), static_cast<uint8_t>(s.max), value);
                   }) +
                   (off ? "" : s.unit);
        }
        case Shows::Time: {
            // Reads the fixed backwash hour and minute bytes and ignores source.
            const uint8_t hours = v.clock(CLOCK_BACKWASH_HOUR);
            const uint8_t minutes = v.clock(CLOCK_BACKWASH_MINUTE);
            return drawn([&] { printTime(hours, minutes); });
        }
        case Shows::Days: {
            const uint8_t days = v.clock(s.source);
            return drawn([&] { printDays(days, -1); });
        }
        case Shows::Program: {
            FilterProgram program{};
            for (uint8_t b = 0; b < PROGRAM_BYTES; ++b)
                program[b] = v.clock(static_cast<uint8_t>(CLOCK_PROGRAMS + PROGRAM_BYTES * s.source + b));
            return drawn([&] { showFilterProgram(program); });
        }
        case Shows::Threshold: {
            const uint16_t threshold = v.reg(s.source);
            // The factor is read before the adjustment check, so a missing factor blanks the row
            // even when the message would be shown.
            const uint8_t factor = v.clock(CLOCK_MOTOR_FACTOR);
            if (threshold <= NOT_ADJUSTED) return drawn([] { printText(lcd("\fMotorschutz ist\nnicht justiert!")); });
            // The factor is placed in settingsBytes[0] only for the draw, and the kept byte is
            // written back afterwards.
            const uint8_t kept = settingsMemory.settingsBytes[0];
            settingsMemory.settingsBytes[0] = factor;
            const std::string shown = drawn([&] { showMotorCurrent(threshold); });
            settingsMemory.settingsBytes[0] = kept;
            return shown;
        }
        case Shows::Percent: {
            // Only the low byte of register 139 is the percentage.
            const int percent = v.reg(s.source) & 0xFF;
            return drawn([&] { printThresholdPercent(percent); });
        }
        case Shows::Sensitivity: {
            // Bits 8 to 11 of register 167. Its low byte is a fill time, bits 12 and 13 the input
            // mode and bit 15 the dosing option.
            const auto s0 = static_cast<uint8_t>((v.reg(s.source) >> 8) & 0x0F);
            return drawn([&] { printSensitivity(s0); });
        }
        case Shows::Text: {
            const TextBlock block = textBlockLayout(s.source);
            std::string text;
            // Each register holds two characters, low byte first. A block of n registers gives 2n
            // characters.
            for (int i = 0; i < block.registers; ++i) {
                const uint16_t value = v.reg(static_cast<uint8_t>(block.firstRegister + i));
                text += static_cast<char>(value & 0xFF);
                text += static_cast<char>(value >> 8);
            }
            return drawn([&] {
                // Bytes go to the display unconverted. The CP437 conversion happens when drawn
                // reads the lines back.
                for (char c : text) putLcdChar(static_cast<uint8_t>(c));
            });
        }
        // weekIntervalChoice turns clock byte 60 into the index on the backwash interval list.
        case Shows::WeekInterval: return listItem(lists::BACKWASH_INTERVAL, weekIntervalChoice(v.clock(s.source)));
        case Shows::SolarUsed: {
            constexpr uint16_t ABSENT = 0x0C;
            // Bits 2 and 3 of the modes register are the solar mode field. Both set, a mode of 3,
            // selects item 1 and any other mode selects item 0.
            return listItem(lists::SOLAR_USED, (v.reg(s.source) & ABSENT) == ABSENT ? 1 : 0);
        }
        case Shows::OutputMode: {
            // The backwash fan is a mode of its own on the list, kept in another register.
            constexpr uint8_t FAN = 0x04;
            // Bit 2 of register 6's high byte. When it is set, the fan entry at index 4 is shown
            // whatever the mode bits hold.
            const bool fan = ((v.reg(REG_OPTIONS) >> 8) & FAN) != 0;
            // Bits 6 and 7 of register 32 give modes 0 to 3.
            const int mode = (v.reg(REG_PROTECTION) & 0xFF) >> 6;
            return listItem(lists::OUTPUT_MODE_WITH_FAN, fan ? 4 : mode);
        }
    }
    // Reached only when shows holds a value outside the listed kinds.
    return "";
}

}  // namespace

// Fixes the order of branches in renderSettings. The names are the table's branch names.
const std::vector<std::string>& settingBranches() {
    static const std::vector<std::string> branches = {FILTER, BACKWASH, CALORIC, SOLAR, LEVEL, SYSTEM, CONNECTORS};
    return branches;
}

// Rows come back in table order. Rows whose predicate fails for this model and firmware are left
// out.
std::vector<SettingSource> settingSources(const std::string& branch, uint8_t model, uint8_t firmware) {
    std::vector<SettingSource> sources;
    for (const Setting& s : table())
        if (branch == s.branch && applies(s, model, firmware)) sources.push_back(sourceOf(s));
    return sources;
}

// The model and firmware are written into deviceIdentity for the whole render and the saved
// identity is restored at the end.
std::vector<SettingLine> renderSettings(const SettingsRaw& raw, uint8_t model, uint8_t firmware) {
    std::vector<SettingLine> lines;
    const DeviceIdentity identity = deviceIdentity;
    deviceIdentity.deviceModel = model;
    deviceIdentity.firmwareVersion = firmware;
    for (const std::string& branch : settingBranches()) {
        for (const Setting& s : table()) {
            if (branch != s.branch || !applies(s, model, firmware)) continue;
            // A fresh Values for each row, so one missing input blanks only its own row.
            // Incomplete rows are still listed, with an empty value.
            Values values{raw};
            std::string value = render(s, values);
            lines.push_back({branch, s.path, values.complete ? value : std::string()});
        }
    }
    deviceIdentity = identity;
    return lines;
}
