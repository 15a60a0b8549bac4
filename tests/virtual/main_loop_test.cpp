// The connected program from its entry against the simulated controller:
// the hotkey bar, the main menu, hotkeys, the heater branches, the solar
// notice and the exit question with the modem hang-up.
#include "link/packet.h"
#include "support/connection_fixture.h"
#include "support/program_fixture.h"
#include "support/sim_peer.h"
#include "console/console.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using virt::KEY_DOWN;
using virt::KEY_ENTER;
using virt::KEY_ESC;

// Fixture that runs the whole program from its entry against a simulated controller on port 1. A
// test may call prepare several times, once per case.
class MainLoopTest : public ProgramTest {
protected:
    std::unique_ptr<sim::Equipment> equipment;
    // Built from *equipment and keeps a reference to it, so it is used only while that equipment
    // exists.
    std::unique_ptr<test::SimPeer> peer;

    // A fresh program and controller; keys are scripted after this.
    void prepare(sim::Attachment attachment, int model, uint16_t reg4 = 0) {
        // TearDown then SetUp resets the program fixture, so one test can loop over models or
        // cases with a clean state each time.
        TearDown();
        SetUp();
        sim::EquipmentConfig config;
        config.attachment = attachment;
        config.controller.model = model;
        config.controller.lively = false;
        equipment = std::make_unique<sim::Equipment>(config);
        // Register 4 is seeded per case; the hotkey cases use 0x000C to get the "Solar ist nicht"
        // notice and 0x0004 to get the solar branch.
        equipment->controller().setRegister(4, reg4);
        peer = std::make_unique<test::SimPeer>(*equipment);
        writeFile("fernwartung.ini", "1\n\n\n1234\n");
        // Whenever that prompt appears a space is typed, so no screen waiting for "any key" stalls
        // the scripted run.
        virt::keysWheneverScreenShows("zum beenden eine Taste drücken", " ");
        test::leaveInfoScreen();
        // The port is attached only after the screen scripts are set up.
        virt::attachPort(1, peer.get());
    }
    // Everything the controller received from the terminal, as text, used to look for the modem's
    // "+++" escape.
    std::string wire() { return equipment->transcript().receivedText(); }
};

// The main menu's first entry on the display (the hotkey bar's box is
// narrower); drawn after the menu has discarded any key typed ahead.
const std::string MAIN_MENU_SHOWN = "║ Filter           ║";

// A heater branch's first entry, drawn after its menu discarded keys typed
// ahead.
const std::string BRANCH_SHOWN = "║ Auto-Aus-Hand    ║";

// Expected 12 cells of each bar row, from column 42 and row 3 down. The "XXX" in the last entry
// becomes VEL on model 4 and KRT otherwise.
const std::vector<std::string> BAR = {
    "   Hotkey   ", " ╔════════╗ ", " ║        ║ ", " ║ Filter ║ ", " ╠════════╣ ", " ║        ║ ", " ║ Rücksp ║ ",
    " ╠════════╣ ", " ║        ║ ", " ║ Heizen ║ ", " ╠════════╣ ", " ║        ║ ", " ║ Solar  ║ ", " ╠════════╣ ",
    " ║        ║ ", " ║ Ende   ║ ", " ╠════════╣ ", " ║        ║ ", " ║ Niveau ║ ", " ╠════════╣ ", " ║        ║ ",
    " ║ XXXsys ║ ", " ╚════════╝ ",
};

TEST_F(MainLoopTest, HotkeyBarAndExitByCable) {
    for (int model : {4, 5, 6}) {
        SCOPED_TRACE("model " + std::to_string(model));
        prepare(sim::Attachment::Cable, model);
        // Esc in the main menu brings up the exit question. Down then moves off "Nein" and Enter
        // confirms, so the program ends with code 1.
        virt::keysWhenScreenShows(MAIN_MENU_SHOWN, KEY_ESC);
        virt::keysWhenScreenShows("║ Nein             ║", KEY_DOWN + KEY_ENTER);
        EXPECT_EQ(runProgram({}), 1);
        for (int r = 0; r < static_cast<int>(BAR.size()); ++r) {
            std::string expected = BAR[r];
            const size_t x = expected.find("XXX");
            if (x != std::string::npos) expected.replace(x, 3, model == 4 ? "VEL" : "KRT");
            // Bar row r is screen row 3 + r.
            EXPECT_EQ(cells(42, 3 + r, 12), expected) << "row " << 3 + r;
        }
        EXPECT_EQ(attrAt(42, 3), ATTR_HEADING);
        EXPECT_EQ(attrAt(45, 6), ATTR_HIGHLIGHT);
        EXPECT_EQ(attrAt(46, 6), ATTR_DISPLAY);
        EXPECT_EQ(attrAt(45, 24), ATTR_HIGHLIGHT);
        EXPECT_EQ(attrAt(43, 4), 0x97) << "frame lines light grey on bright blue";
        EXPECT_TRUE(everShown("HAUPTMENÜ"));
        EXPECT_TRUE(everShown("Nein"));
        // Exiting closes the port on a cable as well.
        EXPECT_FALSE(virt::portOpen(1));
        EXPECT_EQ(wire().find("+++"), std::string::npos) << "a cable is not hung up";
    }
}

// Each case types keys in the main menu. At virtual 20000 ms an Esc follows, then "Ja", so every
// case ends the same way whatever the keys did.
TEST_F(MainLoopTest, ExitQuestionDeclinedThenHotkeysAndTheSolarNotice) {
    struct Case {
        const char* name;
        int model;
        // Typed once the main menu is first drawn.
        std::string keys;  // typed in the main menu, then Esc and "Ja"
        uint16_t reg4;
        bool notice, question;
        const char* branch;  // the branch menu's title, left with an Esc
    };
    const std::vector<Case> cases = {
        {"R on a KRT03 does nothing", 6, "r", 0, false, false, nullptr},
        {"N on a KRT04 does nothing", 5, "n", 0, false, false, nullptr},
        {"E asks the exit question", 4, "e", 0, false, true, nullptr},
        {"solar not present", 4, "s", 0x000C, true, false, nullptr},
        {"solar present: its branch, back to the menu", 4, "s", 0x0004, false, false, "SOLARHEIZUNG"},
        {"H: the heater branch, back to the menu", 4, "h", 0x000C, false, false, "KONVENT. HEIZUNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(sim::Attachment::Cable, c.model, c.reg4);
        virt::keysWhenScreenShows(MAIN_MENU_SHOWN, c.keys);
        // Enter on the preselected "Nein" declines the exit question and returns to the main menu.
        if (c.question) virt::keysWhenScreenShows("║ Nein             ║", KEY_ENTER);
        // A branch menu is left with Esc as soon as its first entry is drawn.
        if (c.branch) virt::keysWhenScreenShows(BRANCH_SHOWN, KEY_ESC);
        // Scheduled at a fixed virtual time rather than on a screen, so it reaches the main menu
        // after any notice, question or branch is done.
        virt::keysAt(20000, KEY_ESC);
        virt::keysWhenScreenShows("║ Nein             ║", KEY_DOWN + KEY_ENTER);
        EXPECT_EQ(runProgram({}), 1);
        EXPECT_EQ(everShown("Solar ist nicht"), c.notice);
        if (c.branch) EXPECT_TRUE(everShown(c.branch));
        else EXPECT_FALSE(everShown("SOLARHEIZUNG") || everShown("KONVENT. HEIZUNG"));
        // Reaching 20000 ms shows the typed key did not end the program early.
        EXPECT_GE(virt::now(), 20000u) << "still in the main menu until the Esc";
    }
}

// The same exit on a modem: the program announces the hang-up, then sends "+++" and "ATH0" with
// guard times.
TEST_F(MainLoopTest, ModemIsHungUpWithItsGuardTimes) {
    prepare(sim::Attachment::Modem, 4);
    virt::keysWhenScreenShows(MAIN_MENU_SHOWN, KEY_ESC);
    virt::keysWhenScreenShows("║ Nein             ║", KEY_DOWN + KEY_ENTER);
    EXPECT_EQ(runProgram({"/t123"}), 1);
    EXPECT_TRUE(everShown("Modem legt jetzt auf"));
    uint64_t escapeAt = 0, hangUpAt = 0, lastPacketAt = 0;
    for (const sim::Chunk& chunk : equipment->transcript().chunks()) {
        // Only what the terminal sent counts.
        if (chunk.direction != sim::Direction::FromTerminal) continue;
        const std::string text(chunk.bytes.begin(), chunk.bytes.end());
        if (text == "+++") escapeAt = chunk.time;
        else if (text == "ATH0\r\n") hangUpAt = chunk.time;
        else if (escapeAt == 0 && chunk.bytes.size() == 5) lastPacketAt = chunk.time;
    }
    ASSERT_NE(escapeAt, 0u);
    // At least 3000 ms of silence after the last packet before "+++", and exactly 3000 ms from
    // "+++" to "ATH0". For example, a packet at 10000 means "+++" no earlier than 13000.
    EXPECT_GE(escapeAt - lastPacketAt, 3000u);
    EXPECT_EQ(hangUpAt - escapeAt, 3000u);
    const std::string w = wire();
    // The wire ends with the 9 bytes of "+++" and "ATH0\r\n".
    EXPECT_EQ(w.substr(w.size() - 9), "+++ATH0\r\n") << "nothing after the hang-up";
    EXPECT_FALSE(virt::portOpen(1));
}

}  // namespace
