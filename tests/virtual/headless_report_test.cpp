// Unattended runs report what the screen would have shown: every message
// box and every call answered, missed and ended, one report each.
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

}  // namespace
