// Unattended runs report what the screen would have shown: every message
// box and every call answered, missed and ended, one report each.
#include "console/message_box.h"
#include "platform/headless_line.h"
#include "session/session.h"
#include "support/program_fixture.h"
#include "support/server_calls.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class HeadlessReportTest : public ProgramTest {
protected:
    static size_t count(const std::string& text) {
        const auto& r = virt::headlessReports();
        return static_cast<size_t>(
            std::count_if(r.begin(), r.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; }));
    }
};

TEST_F(HeadlessReportTest, CallsAndBoxesAreReported) {
    const test::ServerCalls run = test::runTwoServerCalls(directory);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(count("Anruf 1 angenommen"), 1u);
    EXPECT_EQ(count("Anruf 2 angenommen"), 1u);
    EXPECT_EQ(count("Anruf beendet"), 2u);
    EXPECT_EQ(count("Anruf verpasst"), 0u);
    // The box that ended the run, with its ending line, as its last report.
    ASSERT_FALSE(virt::headlessReports().empty());
    EXPECT_EQ(virt::headlessReports().back(), "FEHLER: Servermodus wurde abgebrochen\nzum beenden eine Taste drücken");
    // Banners are boxes too: the modem search before each call.
    EXPECT_GE(count("suche Gerät oder Modem"), 1u);
}

// A start-up that ends at once (no port configured, no keys) says why.
TEST_F(HeadlessReportTest, EndWithoutKeysSaysWhy) {
    virt::endKeyInput();
    EXPECT_EQ(runProgram({"/s"}), 1);
    ASSERT_FALSE(virt::headlessReports().empty());
    EXPECT_EQ(virt::headlessReports().back().rfind("FEHLER: ", 0), 0u) << virt::headlessReports().back();
}

// The journal's line for a box: the local date and time, then the box's
// text on one line, each line break (with the blanks around it) one space.
TEST_F(HeadlessReportTest, JournalLineOfABox) {
    struct Case {
        const char* name;
        std::string text;
        uint8_t flags;
        bool serverMode;
        std::string line;
    };
    const uint8_t fatalError = BOX_FATAL | BOX_ERROR;
    const std::vector<Case> cases = {
        {"one line", "Modem legt jetzt auf", 0, false, "2026-01-02 03:04:05 Modem legt jetzt auf"},
        {"two lines, the second indented", "suche Gerät oder Modem\n  bitte warten ...", 0, false,
         "2026-01-02 03:04:05 suche Gerät oder Modem bitte warten ..."},
        {"three lines", "Bitte warten ...\nversuche Verbindung zum Gerät wiederherzustellen.\nzum abbrechen eine Taste drücken",
         0, false,
         "2026-01-02 03:04:05 Bitte warten ... versuche Verbindung zum Gerät wiederherzustellen. zum abbrechen eine "
         "Taste drücken"},
        {"a space before the break", "Modem meldet besetzt, bitte \nspäter nochmals versuchen", 0, false,
         "2026-01-02 03:04:05 Modem meldet besetzt, bitte später nochmals versuchen"},
        {"a blank line", "Einstellungen werden gesichert\n\nbitte warten ...", 0, false,
         "2026-01-02 03:04:05 Einstellungen werden gesichert bitte warten ..."},
        {"error box with its ending line", "kein Geraet angeschlossen", fatalError, false,
         "2026-01-02 03:04:05 FEHLER: kein Geraet angeschlossen zum beenden eine Taste drücken"},
        {"two-line error box", "Modem meldet besetzt, bitte\nspäter nochmals versuchen", fatalError, false,
         "2026-01-02 03:04:05 FEHLER: Modem meldet besetzt, bitte später nochmals versuchen zum beenden eine Taste "
         "drücken"},
        {"error box in server mode", "Servermodus wurde abgebrochen", fatalError, true,
         "2026-01-02 03:04:05 FEHLER: Servermodus wurde abgebrochen warte jetzt 20 Sekunden bis zum Neustart"},
    };
    const LocalDateTime when{2026, 1, 2, 3, 4, 5, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        virt::endKeyInput();  // a fatal box ends at once
        session.serverMode = c.serverMode;
        virt::runPiece([&] { messageBox(c.text, c.flags); });
        ASSERT_EQ(virt::headlessReports().size(), 1u);
        EXPECT_EQ(headlessLine(when, virt::headlessReports().back()), c.line);
    }
}

}  // namespace
