// The settings record against the simulated controller: taken through the
// connection of fernwartung.ini, read only, holding what the branch menus
// show; loaded into a new controller and taken again unchanged; a setting
// changed through the terminal's menus and nothing else named by compare.
#include "compare.h"
#include "record_file.h"
#include "record_load.h"
#include "link/transactions.h"
#include "settings/caloric_heater_menu.h"
#include "settings/connectors_menu.h"
#include "settings/filter_menu.h"
#include "settings/level_menu.h"
#include "settings/setting_table.h"
#include "support/program_fixture.h"
#include "support/widget_fixture.h"
#include "support/run_program.h"
#include "support/sim_peer.h"
#include "take.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;

constexpr uint8_t WRITE_REGISTER = 0x02;
constexpr uint8_t WRITE_CLOCK = 0x03;

class SettingsRecordTest : public ProgramTest {
protected:
    std::unique_ptr<sim::Equipment> equipment;
    std::unique_ptr<test::SimPeer> peer;

    sim::Controller& controller() { return equipment->controller(); }

    void attach(const sim::EquipmentConfig& config) {
        peer.reset();
        equipment = std::make_unique<sim::Equipment>(config);
        peer = std::make_unique<test::SimPeer>(*equipment);
        virt::attachPort(1, peer.get());
    }

    // A cable-attached controller whose pool stands still.
    void attach(int model, int firmware) {
        sim::EquipmentConfig config;
        config.controller.model = model;
        config.controller.firmware = firmware;
        config.controller.lively = false;
        attach(config);
    }

    // A controller made from a record, as fernwartung-sim --record makes it.
    void attach(const record::SettingsRecord& r) {
        sim::EquipmentConfig config;
        config.controller.lively = false;
        sim::configureFromRecord(config.controller, r);
        attach(config);
        sim::loadRecord(controller(), r, 0);
    }

    // Takes a record of COM1 into the file; the exit code.
    int take(const std::string& name) {
        writeFile("fernwartung.ini", "1\n\n\n\n");
        return virt::runPiece([&] { takeRecord(directory + "/" + name); });
    }

    record::SettingsRecord taken(const std::string& name) {
        EXPECT_EQ(take(name), 0);
        record::SettingsRecord r;
        std::string error;
        EXPECT_TRUE(record::parseRecord(readFile(name), r, error)) << error;
        return r;
    }

    static std::string valueOf(const record::SettingsRecord& r, const std::string& path) {
        for (const record::Setting& s : r.settings)
            if (s.path == path) return s.value;
        return "(missing)";
    }
    static bool hasBranch(const record::SettingsRecord& r, const std::string& branch) {
        return std::any_of(r.settings.begin(), r.settings.end(),
                           [&](const record::Setting& s) { return s.branch == branch; });
    }

    // Requests that write a register or a clock byte, other than the
    // identification request every connection makes.
    long writes() {
        long n = 0;
        for (const sim::Request& req : controller().requests()) {
            const bool identification = req.frame[0] == WRITE_REGISTER && req.frame[1] == 0 && req.frame[2] == 0x2B;
            if ((req.frame[0] == WRITE_REGISTER && !identification) || req.frame[0] == WRITE_CLOCK) ++n;
        }
        return n;
    }

    // The file without the line that says when it was taken.
    static std::string withoutTime(std::string text) {
        const size_t at = text.find("Aufgenommen: ");
        if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
        return text;
    }
};

TEST_F(SettingsRecordTest, RoundTripForEveryModelAndFirmware) {
    struct Case {
        int model, firmware;
        bool backwash, level, adjustable, flow;
    };
    const Case cases[] = {
        {sim::MODEL_VELMORA, 20, true, true, true, true},   {sim::MODEL_VELMORA, 14, true, true, false, false},
        {sim::MODEL_KRT04VEL, 18, true, false, true, true}, {sim::MODEL_KRT04VEL, 12, true, false, false, false},
        {sim::MODEL_KRT03VEL, 19, false, false, true, true}, {sim::MODEL_KRT03VEL, 15, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " firmware " + std::to_string(c.firmware));
        TearDown();
        SetUp();
        attach(c.model, c.firmware);
        const record::SettingsRecord first = taken("first.txt");
        EXPECT_EQ(writes(), 0);
        EXPECT_EQ(first.model, c.model);
        EXPECT_EQ(first.firmware, c.firmware);
        EXPECT_EQ(first.deviceName, "TESTBAD");
        EXPECT_EQ(hasBranch(first, "Rückspülung"), c.backwash);
        EXPECT_EQ(hasBranch(first, "Niveauregler"), c.level);
        EXPECT_EQ(valueOf(first, "Filter > Motorschutz > Auslösestrom ändern") != "(missing)", c.adjustable);
        EXPECT_EQ(valueOf(first, "System > Statistik > Solardurchfluss") != "(missing)", c.flow);
        for (const record::Setting& s : first.settings) {
            // Every list value is one of its list's items.
            EXPECT_EQ(s.value.find('?'), std::string::npos) << s.path << ": " << s.value;
        }

        attach(first);
        const record::SettingsRecord second = taken("second.txt");
        EXPECT_EQ(writes(), 0);
        EXPECT_EQ(withoutTime(readFile("second.txt")), withoutTime(readFile("first.txt")));
        EXPECT_TRUE(record::differences(first, second).empty());
    }
}

// The values as the menus show them, from registers and clock bytes set on
// the controller.
TEST_F(SettingsRecordTest, ShowsEachValueAsItsMenuDoes) {
    attach(sim::MODEL_VELMORA, 20);
    controller().setRegister(4, 0x0002);       // filter pump Hand Ein
    controller().setRegister(11, 285);         // pool set temperature
    controller().setRegister(16, static_cast<uint16_t>(-125));  // collector frost protection
    controller().setRegister(25, 256);         // threshold not adjusted
    controller().setRegister(139, 0x0087);     // percentage 135, dosing delay off
    controller().setRegister(143, 1234);       // collector flow 12.34 m3/h
    controller().setRegister(6, 0x2400);       // remote alarming by SMS, backwash fan
    controller().setRegister(166, 0x1E00);     // max fill time off, forced run 30 min
    controller().setRegister(167, 0x0800);     // sensitivity 8
    controller().setClockByte(14 + 5, 0x05, 0);  // program 2: Monday and Wednesday
    controller().setClockByte(15 + 5, 8, 0);
    controller().setClockByte(16 + 5, 0, 0);
    controller().setClockByte(17 + 5, 12, 0);
    controller().setClockByte(18 + 5, 30, 0);
    controller().setClockByte(60, 0xB3, 0);    // every third week
    const record::SettingsRecord r = taken("record.txt");

    const std::pair<const char*, const char*> expected[] = {
        {"Filter > Auto-Aus-Hand", "Hand Ein"},
        {"Konvent. Heizung > Badtemperatur", "28.5 °C"},
        {"Solarheizung > Schutz > Koll Frostschutz", "-12.5 °C"},
        {"Filter > Motorschutz > Auslösestrom", "Motorschutz ist nicht justiert!"},
        {"Filter > Motorschutz > Auslösestrom ändern", "+05%"},
        {"System > Anschlussklemmen > Dosierung > Verzögerung", "---"},
        {"System > Statistik > Solardurchfluss", "12.34 m³/h"},
        {"System > Fernalarmierung > Aus-Ein-SMS", "über SMS"},
        {"System > Anschlussklemmen > Universalausgang > Modus", "Rückspülgebläse"},
        {"Niveauregler > Einstellungen > max. Füllzeit", "---"},
        {"Niveauregler > Einstellungen > FltZwEin S1max", "030 Min"},
        {"Niveauregler > Einstellungen > Empfindlichkeit", "+3"},
        {"Filter > Filterzeiten > P2", "MoMi 08:00 ... 12:30"},
        {"Rückspülung > Einstellungen > Startzeit(en) > Rückspültag(e) > Häufigkeit", "alle drei Wochen"},
    };
    for (const auto& [path, value] : expected) EXPECT_EQ(valueOf(r, path), value) << path;
    EXPECT_EQ(writes(), 0);
}

// Changing one setting through the terminal's own menus: the comparison of
// the records before and after names exactly that setting.
TEST_F(SettingsRecordTest, CompareNamesTheSettingChangedInTheMenus) {
    // The terminal first: a record is taken without a screen, and that
    // holds for the rest of a process.
    attach(sim::MODEL_VELMORA, 20);
    writeFile("fernwartung.ini", "1\n\n\n\n");
    // Each step waits for an item line: a menu drops keys typed before it
    // draws its items.
    virt::keysWheneverScreenShows("VELMORA Info", KEY_ESC);
    virt::keysWhenScreenShows("║ Filter           ║", KEY_ENTER);
    virt::keysWhenScreenShows("║ Auto-Aus-Hand    ║", KEY_ENTER);
    virt::keysWhenScreenShows("║ *Auto", KEY_DOWN + KEY_ENTER);
    virt::keysWhenScreenShows("║ Auto-Aus-Hand    ║", KEY_ESC);
    virt::keysWhenScreenShows("║ Filter           ║", KEY_ESC);
    virt::keysWhenScreenShows("║ Nein             ║", KEY_DOWN + KEY_ENTER);
    EXPECT_EQ(runProgram({}), 1);
    std::unique_ptr<sim::Equipment> changedController = std::move(equipment);

    attach(sim::MODEL_VELMORA, 20);
    const record::SettingsRecord before = taken("before.txt");

    // A controller in the state the menus left.
    record::SettingsRecord changed = before;
    for (auto& [reg, value] : changed.registers) value = changedController->controller().reg(reg);
    for (auto& [address, value] : changed.clock) value = changedController->controller().clockByte(address, 0);
    attach(changed);
    const record::SettingsRecord after = taken("after.txt");

    const std::vector<record::Difference> diffs = record::differences(before, after);
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(record::differenceLine(diffs[0]), "Filter > Auto-Aus-Hand: Auto -> Aus");
    EXPECT_TRUE(record::comparisonWarnings(before, after).empty());
}

// By modem: the pin from fernwartung.ini, and the hang-up of the exit
// question at the end.
TEST_F(SettingsRecordTest, HangsUpTheModemAsTheExitQuestionDoes) {
    sim::EquipmentConfig config;
    config.attachment = sim::Attachment::Modem;
    config.controller.lively = false;
    attach(config);
    writeFile("fernwartung.ini", "1\n0301234\n\n1234\n");
    EXPECT_EQ(virt::runPiece([&] { takeRecord(directory + "/record.txt"); }), 0);
    EXPECT_TRUE(fileExists("record.txt"));
    const std::string wire = equipment->transcript().receivedText();
    EXPECT_NE(wire.find("+++"), std::string::npos);
    EXPECT_NE(wire.find("ATH0\r\n"), std::string::npos);
    EXPECT_EQ(writes(), 0);
}

// A controller that stops answering in the middle of the branches: the
// terminal's own message, and no record, not even half of one.
TEST_F(SettingsRecordTest, NoRecordWhenTheControllerStopsAnswering) {
    sim::EquipmentConfig config;
    config.attachment = sim::Attachment::Modem;
    config.controller.lively = false;
    attach(config);
    writeFile("fernwartung.ini", "1\n0301234\n\n1234\n");
    writeFile("record.txt", "the record of the last visit\n");
    equipment->transcript().setListener([&](const sim::Chunk& chunk) {
        if (chunk.direction == sim::Direction::FromTerminal && controller().requests().size() == 80)
            equipment->stopAnswering(chunk.time);
    });
    EXPECT_EQ(virt::runPiece([&] { takeRecord(directory + "/record.txt"); }), 1);
    EXPECT_EQ(readFile("record.txt"), "the record of the last visit\n");
    const auto& reports = virt::headlessReports();
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& r) {
        return r.find("Kommunikationsfehler Gerät lesen") != std::string::npos;
    }));
}

// The record's values against the branch menus themselves: each menu,
// opened on the same controller, shows the value the record holds.
class RecordAgainstMenusTest : public WidgetTest {};

TEST_F(RecordAgainstMenusTest, EachMenuShowsTheRecordedValue) {
    enum class Form { Item, Number, Program };
    struct Case {
        const char* path;
        void (*branch)();
        std::vector<std::string> keys;  // from the branch menu to the value; Esc follows
        Form form;
    };
    const std::vector<Case> cases = {
        {"Filter > Auto-Aus-Hand", runFilterMenu, {KEY_ENTER}, Form::Item},
        {"Filter > Filterzeiten > P1", runFilterMenu, {KEY_DOWN, KEY_ENTER}, Form::Program},
        {"Filter > Externe Eingänge > ExtAus", runFilterMenu, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER},
         Form::Item},
        {"Konvent. Heizung > Badtemperatur", runCaloricHeaterMenu, {KEY_DOWN, KEY_ENTER}, Form::Number},
        {"Konvent. Heizung > Abhängigkeiten > Filter zuschalten", runCaloricHeaterMenu,
         {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER}, Form::Item},
        {"Niveauregler > Einstellungen > FltZwEin S1max", runLevelControlMenu,
         {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER}, Form::Number},
        {"Niveauregler > Betriebsart", runLevelControlMenu, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, Form::Item},
        {"System > Anschlussklemmen > Universalausgang > Modus", runConnectorsMenu,
         {KEY_DOWN, KEY_ENTER, KEY_ENTER}, Form::Item},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        connectTo(sim::MODEL_VELMORA, 20);
        controller().setRegister(3, 0x0020);   // ExtAus: Taster schließt
        controller().setRegister(4, 0x0002);   // filter pump Hand Ein
        controller().setRegister(5, 0x0002);   // filter for heating without run-on
        controller().setRegister(11, 285);
        controller().setRegister(32, 0x0080);  // universal output: ZLT ohne FehlerNr
        controller().setRegister(164, 0x0004); // Lumo + Brek
        controller().setRegister(166, 0x1E00);
        controller().setClockByte(13, 0x04, 0);  // expert mode
        for (int b = 0; b < 5; ++b) controller().setClockByte(static_cast<uint8_t>(14 + b), "\x05\x08\x00\x0C\x1E"[b], 0);

        SettingsRaw raw;
        for (int r = 0; r < 256; ++r) raw.registers[static_cast<uint8_t>(r)] = controller().reg(static_cast<uint8_t>(r));
        for (int a = 8; a <= 60; ++a) raw.clock[static_cast<uint8_t>(a)] = controller().clockByte(static_cast<uint8_t>(a), 0);
        std::string value = "(missing)";
        for (const SettingLine& line : renderSettings(raw, sim::MODEL_VELMORA, 20))
            if (line.path == c.path) value = line.value;

        std::vector<std::string> keys = c.keys;
        keys.insert(keys.end(), {KEY_ESC, KEY_ESC, KEY_ESC, KEY_ESC});
        runWithKeys(keys, [&] {
            loadSettings();
            c.branch();
        });
        std::vector<std::string> shown;
        // The display has 16 columns; the record holds the whole item.
        if (c.form == Form::Item) shown = {("*" + value).substr(0, 16)};
        if (c.form == Form::Number) shown = {value.substr(0, value.find(' '))};
        if (c.form == Form::Program) shown = {value.substr(0, value.find(' ')), value.substr(value.find(' ') + 1)};
        for (const std::string& text : shown) EXPECT_TRUE(everShown(text)) << "the record says " << value;
    }
}

}  // namespace
