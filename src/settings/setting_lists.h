// The choice lists of the settings, one place for each: the branch menus
// offer them, and the settings record names a stored value by the same item
// the controller's menu marks. Item 0 is the list's title; the value k is
// item k + 1.
#pragma once

#include <array>
#include <string_view>

namespace lists {

// Filter
inline constexpr std::string_view FILTER_MODE = "MODUS FILTERPUMP~FILTER MODE_Auto_Aus_Hand Ein~Auto_Off_Man On";
inline constexpr std::string_view EXT_IN = "ExtEin wenn_Schalter zu_Schalter offen_Taster schließt_Taster öffnet";
inline constexpr std::string_view EXT_OUT = "ExtAus wenn_Schalter zu_Schalter offen_Taster schließt_Taster öffnet";
inline constexpr std::string_view MANUAL_ON_8_HOURS = "HandEin-Schutz_Nein_nach 8 Stunden";
inline constexpr std::string_view MANUAL_ON_3_HOURS = "HandEin-Schutz_Nein_nach 3 Stunden";

// Backwash
inline constexpr std::string_view BACKWASH_MODE = "MODUS RÜCKSPÜL~BACKWASH MODE_Auto_Aus_Start~Auto_Off_Start";
inline constexpr std::string_view BACKWASH_INTERVAL =
    "HÄUFIGKEIT_jede Woche_alle zwei Wochen_alle drei Wochen_alle vier Wochen";
inline constexpr std::string_view PULSE_FILTER = "Filterpumpe\npulsen? _Nein_Ja";
inline constexpr std::string_view VALVE_TYPE = "VENTILTYPE_Besgo Kolbenventil_Astral Kolbenventil_4/6 Wegeventil";

// Caloric and solar heater
inline constexpr std::string_view CALORIC_MODE = "KONVENT. HEIZEN_Auto_Aus_Hand Ein";
inline constexpr std::string_view SOLAR_MODE = "SOLARHEIZUNG_Auto_Aus_Hand Ein";
inline constexpr std::string_view FILTER_FOR_HEATING = "Filter Zuschalten_Nein_Ja + Restwnachl_Ja ohne Restw.";
inline constexpr std::string_view CALORIC_WITH_FILTER = "Konv. Heizen_auch ohne Filter_nur mit Filter";
inline constexpr std::string_view CALORIC_WITH_SOLAR = "Konv. Heizen_auch mit Solar_nur ohne Solar";
inline constexpr std::string_view SOLAR_WITH_FILTER = "Solar Heizen_auch ohne Filter_nur mit Filter";
inline constexpr std::string_view SOLAR_TIME_ALARM = "SolHeiz-Uhrzeit\nAlarmieren _Nein_Ja";
// What the switch-on test switches on: filter, solar, caloric heater.
inline constexpr std::array<std::string_view, 3> SWITCH_ON_TEST = {"Filter ein_Nein_Ja", "Solar ein_Nein_Ja",
                                                                   "Kalorisch ein_Nein_Ja"};

// Level control
inline constexpr std::string_view TOPPING_UP = "automatisch Nach\nfüllen? _Nein_Ja";
inline constexpr std::string_view LEVEL_TYPE = "BETRIEBSART_nicht vorhanden_Lumo_Lumo + Brek_Schwallwasserbeh";
inline constexpr std::string_view FILL_TIME_STOP = "Füllstop bei max\nFüllzeit? _Nein_Ja";
inline constexpr std::string_view OVERFILL_ALARM = "Überfüllalarm\nS1max? _Nein_Ja";

// System
inline constexpr std::string_view SYSTEM_MODE = "MODUS VELMORA~VELMORA MODE_Auto_Aus~Auto_Off";
inline constexpr std::string_view UNIVERSAL_OUTPUT = "UNIVERSALAUSGANG~Universaloutput_Aus_Ein~Off_On";
inline constexpr std::string_view USER_MODE = "MODUS_einfach_Experte";
inline constexpr std::string_view SUMMER_TIME = "Sommerzeit Umst._Aus_Auto";
inline constexpr std::string_view KEY_SOUNDS =
    "Töne~Sounds_alle Aus_alle Ein_nur Alarm Ein~all off_all on_only Alarms on";
inline constexpr std::string_view BACKLIGHT =
    "Beleuchtung~Backlight_immer Ein_nach 1 Std. aus~always on_off after 1 hour";
inline constexpr std::string_view PROTECTION_WHILE_OFF = "Schutz&Alarm bei\nGerät aus _Aus_Ein";
inline constexpr std::string_view RUN_ON_USE = "RestwNachl für_Energiesparen_ÜbertempSchutz";
inline constexpr std::string_view REMOTE_ALARMING = "Fernalarmierung_Aus_über Modem/Handy_über SMS";

// Connectors
inline constexpr std::string_view INPUT_MODE_KRT03 = "BETRIEBSMODUS_Aus_Alarm auslösen";
inline constexpr std::string_view INPUT_MODE = "BETRIEBSMODUS_Aus_Rückspülen start_Alarm auslösen";
inline constexpr std::string_view INPUT_FUNCTION =
    "UniEin ein wenn_Schalter zu_Schalter offen_Taster schließt_Taster öffnet";
inline constexpr std::string_view OUTPUT_MODE_WITH_FAN =
    "BETRIEBSMODUS_Händisch_Miteinschalten_ZLT ohne FehlerNr_ZLT mit FehlerNr_Rückspülgebläse";
inline constexpr std::string_view OUTPUT_MODE = "BETRIEBSMODUS_Aus_Miteinschalten_ZLT ohne FehlerNr_ZLT mit FehlerNr";
// The universal output's switch-on conditions kept in register 165's low
// byte, bit k for list k (models 4 and 5; model 6 has the first three and
// the dosing one in bit 3).
inline constexpr std::array<std::string_view, 8> OUTPUT_CONDITIONS = {
    "ein wenn Filter\nein? _Nein_Ja",   "ein wenn Konv-\nent. ein? _Nein_Ja", "ein wenn Solar\nein? _Nein_Ja",
    "ein beim Fil-\ntern? _Nein_Ja",    "ein beim Rück-\nspülen? _Nein_Ja",   "ein beim Nach-\nspülen? _Nein_Ja",
    "ein beim Ent-\nleeren? _Nein_Ja",  "ein beim Füllen?_Nein_Ja",
};
inline constexpr std::string_view OUTPUT_WITH_DOSING = "ein wenn Dosier-\nung ein? _Nein_Ja";
inline constexpr std::string_view OUTPUT_WITH_INPUT = "ein wenn UniEin-\ngang ein? _Nein_Ja";
inline constexpr std::string_view OUTPUT_WITH_DRY_RUN = "ein wenn Trocken\nlauf aktiv? _Nein_Ja";
inline constexpr std::string_view SOLAR_USED = "Solar wird_verwendet_nicht verwendet";
inline constexpr std::string_view DOSE_WITH_INPUT = "bei extern Ein\nDosieren ? _Nein_Ja";

}  // namespace lists
