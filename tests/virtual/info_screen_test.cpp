// The Info screen as a whole against the simulated controller: the passes
// and their phase, keys honoured at the end of a pane, the log file byte for
// byte with its failures, server mode, and the alarm-reset prompts that
// follow the screen.
#include "session/startup_state.h"
#include "link/packet.h"
#include "monitor/info_screen.h"
#include "monitor/monitor_state.h"
#include "session/controller_status.h"
#include "support/connected_fixture.h"
#include "support/info_screen_fixture.h"
#include "support/widget_fixture.h"
#include "console/console.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"

#include <string>
#include <vector>

namespace {

using virt::KEY_ENTER;
using virt::KEY_ESC;

// The heading line the screen writes to the log on opening: a run of asterisks, the device name,
// the simulated clock's time and date, more asterisks, then CR LF.
const std::string HEADER = "******************** Testbad  07:05:09  06.12.26 ******************\r\n";

// The log lines of one pass: the seven panes at 20-character steps.
std::string record(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    // Two log lines per pass: a holds the first row of each of the seven panes and b the second
    // row.
    std::string a, b;
    for (size_t k = 0; k < 7; ++k) {
        // Each 16-character pane text plus four spaces puts the panes 20 characters apart. The
        // last pane ends with three spaces here and two on the second line, so the first line is
        // 6*20+16+3 = 139 characters, or 141 with CR LF.
        a += first[k] + (k < 6 ? "    " : "   ");
        b += second[k] + (k < 6 ? "    " : "  ");
    }
    // The empty line after the second row separates one pass from the next.
    return a + "\r\n" + b + "\r\n\r\n";
}


// Pane texts of a pass drawn in phase 0. The two phases differ only in the second row of the sixth
// pane and in the seventh pane.
const std::vector<std::string> PHASE0_FIRST = {
    "FILTER          ", "R\xDC" "CKSP aktiv=Man", "HEIZ            ", "SOLAR           ",
    "Bad=26.5\xB0  Dif= ", "NIV             ", "VEL v2.0  Auto  "};
const std::vector<std::string> PHASE0_SECOND = {
    "Aus: R\xFC" "cksp\xFClen ", "Nachf\xFCllen warte", "Aus: Verr. Solar", "Aus: Ger\xE4t Aus  ",
    "Kol=42.0\xB0  15.5\xB0", "W               ", "07:05:00  UA=Aus"};
const std::vector<std::string> PHASE1_FIRST = {
    "FILTER          ", "R\xDC" "CKSP aktiv=Man", "HEIZ            ", "SOLAR           ",
    "Bad=26.5\xB0  Dif= ", "NIV             ", "Testbad   -easy-"};
const std::vector<std::string> PHASE1_SECOND = {
    "Aus: R\xFC" "cksp\xFClen ", "Nachf\xFCllen warte", "Aus: Verr. Solar", "Aus: Ger\xE4t Aus  ",
    "Kol=42.0\xB0  15.5\xB0", "\x18               ", "15-06-05 Mi     "};

// In server mode the screen is expected to run exactly two passes, one per phase, log both, and
// then hang up.
TEST_F(InfoScreenTest, ServerModeDrawsTwoPassesLogsThemAndHangsUp) {
    stillPool();
    session.serverMode = true;
    writeFile("fernwartung.txt", "alter Inhalt\r\n");
    // In a normal session this key would end the screen after the first pane, as the early-leave
    // test below shows.
    virt::keysAt(1, KEY_ESC);  // the server reads no keys
    uint8_t result = 0;
    // run gives -1 when the body returns normally; when the program is ended instead it gives 1,
    // as in the log-file failure test.
    EXPECT_EQ(run([&] { result = showInfoScreen(); }), -1);
    EXPECT_EQ(result, 3);
    // The log is appended to, not overwritten. The closing CR LF CR LF also appears when the
    // screen is left early.
    EXPECT_EQ(readFile("fernwartung.txt"), "alter Inhalt\r\n" + HEADER + record(PHASE0_FIRST, PHASE0_SECOND) +
                                               record(PHASE1_FIRST, PHASE1_SECOND) + "\r\n\r\n");
    // The panes stay, the lamp goes dark, the heading keeps its colour.
    EXPECT_EQ(cells(61, 23, 16), "Testbad   -easy-");
    EXPECT_EQ(cells(58, 3, 22), "     VELMORA Info     ");
    EXPECT_EQ(attrAt(58, 3), ATTR_HEADING);
    EXPECT_EQ(attrAt(19, 19), ATTR_LAMP_OFF);
    // Three guard times of the hang-up, the last after "ATH0".
    int guards = 0;
    // Only sleeps of exactly 3000 ms are counted as guard times.
    for (const virt::Sleep& s : virt::sleeps()) guards += s.ms == 3000;
    EXPECT_EQ(guards, 3);
    EXPECT_FALSE(monitorState.inInfoScreen);
}

TEST_F(InfoScreenTest, FirstPassOfAConnectionMadeAtTimeZeroShowsTheController) {
    // A clock that starts counting at the connection reads 0 there; the
    // status cache still holds the program's start values.
    stillPool();
    // Resets the status cache to its default values, so the first pass must show what it reads
    // from the controller.
    controllerStatus = ControllerStatus{};
    connectionTimes.connectStart = connectionTimes.lastKeyTime = 0;
    ASSERT_EQ(virt::now(), 0u);
    // "UA=" appears only in the second row of the phase-0 system pane. Pressing the key there lets
    // the first pass finish, so it is logged once, and no second pass follows.
    virt::keysWhenScreenShows("UA=", KEY_ESC);  // during the system pane of the first pass
    EXPECT_EQ(run([] { showInfoScreen(); }), -1);

    const std::string log = readFile("fernwartung.txt");
    EXPECT_EQ(log, HEADER + record(PHASE0_FIRST, PHASE0_SECOND) + "\r\n\r\n");
}

TEST_F(InfoScreenTest, ModelsWithoutBackwashOrLevelPanes) {
    struct Case {
        int model;
        std::string heading;
        bool backwash, level;
    };
    // KRT04VEL keeps the backwash pane but has no level pane. KRT03VEL has neither.
    for (const Case& c : {Case{sim::MODEL_KRT04VEL, "     KRT04VEL Info    ", true, false},
                          Case{sim::MODEL_KRT03VEL, "     KRT03VEL Info    ", false, false}}) {
        SCOPED_TRACE(c.model);
        stillPool(c.model);
        session.serverMode = true;
        run([] { showInfoScreen(); });
        EXPECT_EQ(cells(58, 3, 22), c.heading);
        // Row 8 holds the backwash pane's first line, so it is blank only for the model without
        // backwash.
        EXPECT_EQ(cells(61, 8, 16) == "                ", !c.backwash);
        // Rows 20 and 21 hold the level pane, which neither model draws.
        EXPECT_EQ(cells(61, 20, 16), "                ");
        EXPECT_EQ(cells(61, 21, 16), "                ");
        const std::string log = readFile("fernwartung.txt");
        const size_t first = HEADER.size();
        // Offset 100 is pane six (index 5, at 5*20) in the first log line. Adding 141, the length
        // of that line with CR LF, reaches the same pane in the second line.
        EXPECT_EQ(log.substr(first + 100, 16), std::string(16, ' '));
        EXPECT_EQ(log.substr(first + 141 + 100, 16), std::string(16, ' '));
        // Offset 20 is the second pane, the backwash pane.
        EXPECT_EQ(log.substr(first + 20, 16) == std::string(16, ' '), !c.backwash);
    }
}

// A key is read only at the end of a pane: the pane that is under way is drawn in full, and
// nothing after it is.
TEST_F(InfoScreenTest, AKeyIsHonouredAtTheEndOfThePane) {
    stillPool();
    virt::keysAt(1, KEY_ESC);
    run([] { showInfoScreen(); });
    EXPECT_EQ(cells(61, 5, 16), "FILTER          ") << "the pane under way is finished";
    EXPECT_EQ(cells(61, 11, 16), "                ") << "no further pane is drawn";
    EXPECT_EQ(readFile("fernwartung.txt"), HEADER + "\r\n\r\n") << "no record for a pass left early";
    // Left: the frames dimmed around the content, the panel back in blue.
    EXPECT_EQ(attrAt(58, 3), 135);
    EXPECT_EQ(attrAt(59, 4), (135 & 0xF0) | 0x07);
    EXPECT_EQ(cells(61, 5, 6), "FILTER");
    EXPECT_EQ(attrAt(19, 19), ATTR_LAMP_OFF);
}

TEST_F(InfoScreenTest, AHotkeyLeavesTheScreenAndStaysPending) {
    stillPool();
    // "h" is read as a hotkey. The screen exits and leaves the hotkey pending so the caller can
    // act on it, and the pass is not logged.
    virt::keysAt(1, "h");
    run([] { showInfoScreen(); });
    EXPECT_TRUE(keyboardState.hotkeyPending);
    EXPECT_EQ(keyboardState.hotkeyTarget, HOTKEY_HEATING);
    EXPECT_EQ(readFile("fernwartung.txt"), HEADER + "\r\n\r\n");
}

TEST_F(InfoScreenTest, PhaseFollowsTheWallClockOnACableAndThePassOnAModem) {
    // Cable: 5 s per phase, however many passes fit into it.
    stillPool();
    // With the key at 14 s, the cable run spans almost three 5-second phase windows.
    virt::keysAt(14'000, KEY_ESC);
    run([] { showInfoScreen(); });
    const std::vector<int> cable = loggedPhases();
    ASSERT_GE(cable.size(), 6u);
    EXPECT_EQ(cable.front(), 0);
    // Records the longest run of equal neighbouring phases and counts the places where the phase
    // changes.
    size_t longestRun = 1, runLength = 1;
    int changes = 0;
    for (size_t i = 1; i < cable.size(); ++i) {
        runLength = cable[i] == cable[i - 1] ? runLength + 1 : 1;
        changes += cable[i] != cable[i - 1];
        longestRun = std::max(longestRun, runLength);
    }
    // A run of at least 2 shows that several passes fit into one 5-second phase.
    EXPECT_GE(longestRun, 2u);
    EXPECT_EQ(changes, 2) << "0 until 5 s, 1 until 10 s, 0 again";

    // Modem: every pass the other view, starting with phase 0.
    stillPool();
    // On a modem link the phase follows the pass count instead of the clock, so logged passes
    // alternate 0, 1, 0, …
    linkState.modemLink = true;
    virt::keysAt(14'000, KEY_ESC);
    run([] { showInfoScreen(); });
    const std::vector<int> modem = loggedPhases();
    ASSERT_GE(modem.size(), 3u);
    for (size_t i = 0; i < modem.size(); ++i) EXPECT_EQ(modem[i], static_cast<int>(i % 2)) << i;
}

TEST_F(InfoScreenTest, EmptyDeviceNameInTheHeader) {
    stillPool();
    deviceIdentity.deviceName.clear();
    virt::keysAt(1, KEY_ESC);
    run([] { showInfoScreen(); });
    // The header is not padded to a fixed width: with no name, only the two spaces remain between
    // the asterisks and the time.
    EXPECT_EQ(readFile("fernwartung.txt"), "******************** " + std::string(" 07:05:09  06.12.26 ******************\r\n") +
                                               "\r\n\r\n");
}

TEST_F(InfoScreenTest, LineBreaksInTheDeviceNameDoNotBreakTheHeader) {
    stillPool();
    // CR and LF in the name appear as spaces in the log, while \x01 is written unchanged, so the
    // header stays on one line.
    deviceIdentity.deviceName = "AB\r\nCD\x01 ";
    virt::keysAt(1, KEY_ESC);
    run([] { showInfoScreen(); });
    EXPECT_EQ(readFile("fernwartung.txt"), "******************** AB  CD\x01  07:05:09  06.12.26 ******************\r\n\r\n\r\n");
}

TEST_F(InfoScreenTest, LogFileThatCannotBeCreatedEndsTheProgram) {
    // No directory to create the file in.
    stillPool();
    // The subdirectory does not exist, so the log file cannot be created.
    startup.logPath = directory + "/fehlt/fernwartung.txt";
    // No keys will arrive, so nothing but the failure can end the run.
    virt::endKeyInput();
    // 1 means the program was ended instead of returning, and the error text had been shown before
    // that.
    EXPECT_EQ(run([] { showInfoScreen(); }), 1);
    EXPECT_TRUE(everShown("kann Logdatei Fernwartung.txt nicht erzeugen"));
}

TEST_F(InfoScreenTest, LeavingRunsTheAlarmPromptsInOrder) {
    struct Case {
        const char* name;
        uint8_t statusFlags;
        uint16_t level, uniInput, resetBlock;
        std::vector<uint16_t> commands;
    };
    // The "uni input reset blocked" case traces like this: register 28 is nonzero, so the
    // UniEingang prompt is skipped, and only the command for the motor-protection reset is sent.
    const std::vector<Case> cases = {
        {"all three alarms", 0x20, 0x1003, 0x4000, 0x0000, {0x1200, 0x3100, 0x3500}},
        {"no alarm", 0x00, 0x0003, 0x0000, 0x0000, {}},
        {"uni input reset blocked", 0x20, 0x0003, 0x4000, 0x0200, {0x1200}},
        {"electrode fault only", 0x00, 0x1003, 0x0000, 0x0000, {0x3100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stillPool();
        session.loggingEnabled = false;
        controller().setRegister(164, c.level);
        controller().setRegister(167, c.uniInput);
        controller().setRegister(28, c.resetBlock);
        controller().setRegister(25, 0x2400);
        // The bits 0xC0 are set in every case. Only 0x20 decides whether the motor-protection
        // prompts appear.
        controllerStatus.statusFlags = static_cast<uint8_t>(0xC0 | c.statusFlags);
        // The periodic tasks' first run reads it from the controller.
        controller().setRegister(3, static_cast<uint16_t>(controllerStatus.statusFlags << 8));
        virt::keysAt(1, KEY_ESC);
        if (c.statusFlags) {
            // The motor prompt needs two confirmations: the notice first, then the "Reset ? Ja"
            // question.
            virt::keysWhenScreenShows("Motorschutz hat", KEY_ENTER);
            virt::keysWhenScreenShows("Reset ? Ja", KEY_ENTER);
        }
        if (c.level & 0x1000) virt::keysWhenScreenShows("Elektrodenfehler", KEY_ENTER);
        if (c.uniInput && !c.resetBlock) virt::keysWhenScreenShows("UniEingang Alarm", KEY_ENTER);
        EXPECT_EQ(run([] { showInfoScreen(); }), -1);
        std::vector<uint16_t> sent;
        // Commands whose high byte is 0x2A are left out, so only the commands sent by the prompts
        // are compared, in the order they were sent.
        for (uint16_t command : controller().commands())
            if (command >> 8 != 0x2A) sent.push_back(command);
        EXPECT_EQ(sent, c.commands);
        EXPECT_EQ(everShown("UniEingang Alarm"), c.uniInput && !c.resetBlock);
    }
}

TEST_F(InfoScreenTest, MotorProtectionPromptEndsWhenTheTripClears) {
    stillPool();
    session.loggingEnabled = false;
    controllerStatus.statusFlags = 0xE0;
    controller().setRegister(164, 0x0003);
    // The hook clears the 0x20 flag from 20 s on, without any key, so only the cleared trip can
    // end the prompt.
    terminalHooks.periodicTasks = [] {
        if (virt::now() >= 20'000) controllerStatus.statusFlags = 0xC0;
    };
    virt::keysAt(1, KEY_ESC);
    EXPECT_EQ(run([] { showInfoScreen(); }), -1);
    EXPECT_TRUE(everShown("Reset ? Ja"));
    // The prompt closes within a second of the flag clearing, and no reset command is sent.
    EXPECT_GE(virt::now(), 20'000u);
    EXPECT_LT(virt::now(), 21'000u);
    EXPECT_EQ(commandsSent(0x1200), 0);
}

TEST_F(InfoScreenTest, TheMenuWidgetsInfoKeyOpensThisScreen) {
    stillPool();
    session.loggingEnabled = false;
    // The menu widgets' info key calls through this hook, which must already be set.
    ASSERT_NE(terminalHooks.infoScreen, nullptr);
    virt::keysAt(1, KEY_ESC);
    run([] { runInfoScreen(); });
    EXPECT_EQ(cells(58, 3, 22), "     VELMORA Info     ");
}

}  // namespace
