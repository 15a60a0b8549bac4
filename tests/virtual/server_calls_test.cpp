// Server mode from the program's entry against the simulated modem whose
// controller calls in: each call is answered, identified, shown twice,
// logged and hung up, and the next one awaited.
#include "connect/connection.h"
#include "connect/modem_dialogue.h"
#include "support/connection_fixture.h"
#include "support/program_fixture.h"
#include "support/server_calls.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class ServerCallsTest : public ProgramTest {};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        out.push_back(text.substr(from, at - from));
    return out;
}

TEST_F(ServerCallsTest, TwoCallsAnsweredShownLoggedAndHungUp) {
    const test::ServerCalls run = test::runTwoServerCalls(directory);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(connectionState.callCount, 2);
    EXPECT_TRUE(everShown("Servermodus wurde abgebrochen"));

    // Each call: answered, and later hung up with "+++" and "ATH0".
    const std::string wire = run.equipment->transcript().receivedText();
    std::vector<size_t> answers, hangUps;
    for (size_t at = wire.find("ATA\r\n"); at != std::string::npos; at = wire.find("ATA\r\n", at + 1)) answers.push_back(at);
    for (size_t at = wire.find("+++"); at != std::string::npos; at = wire.find("+++", at + 1)) hangUps.push_back(at);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_GE(hangUps.size(), 2u);
    EXPECT_LT(answers[0], hangUps[0]);
    EXPECT_LT(hangUps[0], answers[1]);
    EXPECT_LT(answers[1], hangUps[1]);
    EXPECT_EQ(wire.compare(hangUps[0], 9, "+++ATH0\r\n"), 0);

    // The log: per call a header, two passes (two lines with the seven
    // panes side by side and an empty line each) and two empty lines.
    const std::vector<std::string> log = lines(readFile("fernwartung.txt"));
    ASSERT_EQ(log.size(), 2u * 9);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE("call " + std::to_string(call + 1));
        const size_t at = static_cast<size_t>(call) * 9;
        EXPECT_EQ(log[at].rfind("******************** TESTBAD", 0), 0u) << log[at];
        for (size_t pass : {at + 1, at + 4}) {
            EXPECT_EQ(log[pass].size(), 139u);
            EXPECT_EQ(log[pass].substr(0, 6), "FILTER");
            EXPECT_EQ(log[pass + 1].size(), 138u);
            EXPECT_TRUE(log[pass + 1].rfind("Aus: ", 0) == 0 || log[pass + 1].rfind("Ein: ", 0) == 0) << log[pass + 1];
            EXPECT_EQ(log[pass + 2], "");
        }
        // Phase 0 first, then phase 1, which names the device on the
        // system pane.
        EXPECT_NE(log[at + 1].substr(120, 7), "TESTBAD");
        EXPECT_EQ(log[at + 4].substr(120, 7), "TESTBAD");
        EXPECT_EQ(log[at + 7], "");
        EXPECT_EQ(log[at + 8], "");
    }
}

}  // namespace
