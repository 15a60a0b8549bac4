// A stop asked for from outside (SIGINT, SIGTERM, SIGHUP), from the
// program's entry against the simulated controller: at the next point
// between exchanges the log's session is closed, a modem link hung up, the
// port closed, and the program ends with 128 + the signal; unattended, one
// line names the signal.
#include "program/clean_stop.h"
#include "support/program_fixture.h"
#include "support/sim_peer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SIGHUP_NUMBER = 1, SIGINT_NUMBER = 2, SIGTERM_NUMBER = 15;

class CleanStopTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        installCleanStop();
    }

    // The program with its options against the equipment; a stop by the
    // signal at the virtual time. Returns the exit code.
    int run(sim::Attachment attachment, const std::string& ini, const std::vector<std::string>& options,
            uint64_t stopAt, int signal) {
        sim::EquipmentConfig config;
        config.attachment = attachment;
        config.controller.lively = false;
        config.callIntervalMs = 60000;
        equipment = std::make_unique<sim::Equipment>(config);
        peer = std::make_unique<test::SimPeer>(*equipment);
        writeFile("fernwartung.ini", ini);
        virt::attachPort(1, peer.get());
        virt::stopAt(stopAt, signal);
        return runProgram(options);
    }

    size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    std::unique_ptr<sim::Equipment> equipment;
    std::unique_ptr<test::SimPeer> peer;
};

// On the Info screen of a logging run, by cable and through the modem: the
// session ends with its closing lines, the modem hears "+++" and "ATH0"
// only through the modem, the port is closed.
TEST_F(CleanStopTest, OnTheInfoScreenTheLogIsClosedAndAModemHungUp) {
    const struct {
        const char* name;
        sim::Attachment attachment;
        const char* ini;
        int signal;
        const char* report;
    } cases[] = {
        {"cable, Ctrl-C", sim::Attachment::Cable, "1\n\n\n\n", SIGINT_NUMBER, "beendet durch SIGINT"},
        {"modem, SIGTERM", sim::Attachment::Modem, "1\n0123\n\n1234\n", SIGTERM_NUMBER, "beendet durch SIGTERM"},
        {"modem, SIGHUP", sim::Attachment::Modem, "1\n0123\n\n1234\n", SIGHUP_NUMBER, "beendet durch SIGHUP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        virt::reset();
        virt::setWorkingDirectory(directory);
        std::filesystem::remove(directory + "/fernwartung.txt");
        const uint64_t stopAt = 60000;
        EXPECT_EQ(run(c.attachment, c.ini, {"/l"}, stopAt, c.signal), 128 + c.signal);
        EXPECT_FALSE(virt::portOpen(1));
        EXPECT_GE(virt::now(), stopAt);

        const std::string log = readFile("fernwartung.txt");
        EXPECT_EQ(count(log, "******************** "), 1u) << log;
        ASSERT_GE(log.size(), 6u);
        EXPECT_EQ(log.substr(log.size() - 6), "\r\n\r\n\r\n") << "no closing lines after the last pass";

        const std::string wire = equipment->transcript().receivedText();
        const bool modem = c.attachment == sim::Attachment::Modem;
        EXPECT_EQ(count(wire, "+++"), modem ? 1u : 0u);
        if (modem) {
            EXPECT_EQ(wire.substr(wire.rfind("+++")), "+++ATH0\r\n");
        }
        EXPECT_EQ(std::count(virt::headlessReports().begin(), virt::headlessReports().end(), c.report), 1);
    }
}

// Server mode waiting for the next call: nothing to hang up; one line says
// which signal ended it.
TEST_F(CleanStopTest, ServerModeSaysWhichSignalEndedIt) {
    EXPECT_EQ(run(sim::Attachment::Modem, "1\n\n\n\n", {"/s"}, 20000, SIGTERM_NUMBER), 128 + SIGTERM_NUMBER);
    EXPECT_FALSE(virt::portOpen(1));
    EXPECT_EQ(equipment->transcript().receivedText().find("ATH0"), std::string::npos);
    const std::vector<std::string>& reports = virt::headlessReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "beendet durch SIGTERM");
    size_t stopLines = 0;
    for (const std::string& line : reports) stopLines += line.rfind("beendet durch", 0) == 0;
    EXPECT_EQ(stopLines, 1u);
}

}  // namespace
