// Link recovery on a cable, on the virtual clock against the simulated
// controller made to stop answering until it is rung: the rings and their
// times on the wire, the drain before each ring, the answer that counts, the
// user giving up, and the transaction that goes on afterwards. Also the
// bounded drain before each request against a line that never goes quiet.
#include "link/packet.h"
#include "link/recovery.h"
#include "link/transactions.h"
#include "platform/screen.h"
#include "session/session.h"
#include "support/scripted_peer.h"
#include "support/sim_peer.h"
#include "console/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string RING = "\r\nRING\r\n";
const std::string CONNECT = "\r\nCONNECT 38000\r\n";
const std::string BANNER_LINE = "versuche Verbindung zum Gerät wiederherzustellen.";
const std::string GAVE_UP = "Verbindung wiederherstellen wurde abgebrochen";
const std::string CLOSE_BOX = "zum beenden eine Taste drücken";

constexpr uint8_t REGISTER = 0x40;
constexpr uint16_t REGISTER_VALUE = 0x0BEE;
constexpr uint8_t DISPLAY_SETTINGS = 0x5A;

bool everShown(const std::string& text) {
    const auto& history = virt::screenHistory();
    return std::any_of(history.begin(), history.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

// The first sleep of the given length at or after a time: recovery's first
// one-second wait marks its start, the fatal box's first 50 ms key poll the
// moment the program gave up.
uint64_t firstSleep(uint32_t ms, uint64_t from = 0) {
    for (const virt::Sleep& s : virt::sleeps())
        if (s.ms == ms && s.at >= from) return s.at;
    return virt::NEVER;
}

class LinkRecoveryTest : public ::testing::Test {
protected:
    // Fresh for every case: the equipment's time never runs backwards.
    struct Rig {
        sim::Equipment equipment;
        test::SimPeer peer{equipment};
    };
    std::unique_ptr<Rig> rig;

    void SetUp() override { fresh(); }

    // The controller was connected by cable and has just stopped answering
    // (or still answers, for a test that makes it stop later).
    void fresh(bool answering = false) {
        rig = std::make_unique<Rig>();
        virt::reset();
        virt::setTimeLimit(10u * 60u * 1000u);
        equipment().controller().setLively(false);
        equipment().controller().setRegister(REGISTER, REGISTER_VALUE);
        equipment().controller().setClockByte(13, DISPLAY_SETTINGS, 0);
        if (answering) equipment().port().enterDataMode(0);
        else equipment().stopAnswering(0);
        virt::attachPort(1, &rig->peer);
        session.portHandle = openPort(1);
        ASSERT_NE(session.portHandle, NO_PORT);
        linkState.cableLink = true;
        deviceIdentity.firmwareVersion = static_cast<uint8_t>(equipment().controller().firmware());
    }

    sim::Equipment& equipment() { return rig->equipment; }

    // Times at which the terminal wrote exactly these bytes.
    std::vector<uint64_t> writesOf(const std::string& text) {
        std::vector<uint64_t> times;
        for (const sim::Chunk& c : equipment().transcript().chunks())
            if (c.direction == sim::Direction::FromTerminal && std::string(c.bytes.begin(), c.bytes.end()) == text)
                times.push_back(c.time);
        return times;
    }

    // What the terminal wrote after its last CONNECT.
    test::Bytes wireAfterLastConnect() {
        const auto& chunks = equipment().transcript().chunks();
        test::Bytes after;
        for (const sim::Chunk& c : chunks) {
            if (c.direction != sim::Direction::FromTerminal) continue;
            if (std::string(c.bytes.begin(), c.bytes.end()) == CONNECT)
                after.clear();
            else
                after.insert(after.end(), c.bytes.begin(), c.bytes.end());
        }
        return after;
    }
};

test::Bytes operator+(test::Bytes a, const test::Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

test::Bytes settingsLoad() {
    test::Bytes all;
    for (int address = 8; address <= 58; ++address) all = all + test::frame(0x01, static_cast<uint8_t>(address), 0x99, 0x66);
    return all;
}

TEST_F(LinkRecoveryTest, AnsweredRingRestoresTheLinkAndReloadsTheSettings) {
    EXPECT_EQ(virt::runPiece([] { recoverLink(); }), -1);

    // The ring at 5 s, the answer read at 6.5 s, the link back 500 ms later.
    EXPECT_EQ(writesOf(RING), std::vector<uint64_t>{5000});
    EXPECT_EQ(writesOf(CONNECT), std::vector<uint64_t>{6500});
    EXPECT_EQ(connectionTimes.lastKeyTime, 7000u);
    EXPECT_TRUE(everShown(BANNER_LINE));
    EXPECT_TRUE(everShown("Einstellungen werden gelesen"));
    EXPECT_EQ(virt::beepCount(), 1);

    EXPECT_EQ(wireAfterLastConnect(), test::Bytes(test::SYNC_BURST) + settingsLoad());
    const auto& requests = equipment().controller().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().time, 7000u + 59u);  // after the burst and its pauses
    EXPECT_EQ(settingsMemory.displaySettings, DISPLAY_SETTINGS);
    // The banners are gone: the screen is what it was before recovery.
    EXPECT_FALSE(messageBoxState.screenSaved);
    EXPECT_EQ(screenText().find("bitte warten"), std::string::npos);
}

TEST_F(LinkRecoveryTest, InterruptedTransactionGoesOnWithSevenMoreTries) {
    // After the settings have been reloaded, the interrupted request's replies
    // are lost this many times.
    struct Case {
        unsigned lostAfterRecovery;
        size_t rings;
    };
    const Case cases[] = {{0, 1}, {6, 1}, {7, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("lost after recovery: " + std::to_string(c.lostAfterRecovery));
        fresh();
        linkStats.Pakete = 3;  // earlier transactions of this connection
        bool armed = false;
        const test::Bytes request = test::frame(0x00, REGISTER, 0x99, 0x66);
        equipment().transcript().setListener([&](const sim::Chunk& chunk) {
            if (armed || chunk.direction != sim::Direction::FromTerminal || chunk.bytes != request) return;
            if (equipment().port().state() != sim::ControllerPort::State::Data) return;
            armed = true;
            equipment().faults().loseReplies(c.lostAfterRecovery);
        });

        uint16_t value = 0;
        EXPECT_EQ(virt::runPiece([&] { value = readRegister(REGISTER); }), -1);
        EXPECT_EQ(value, REGISTER_VALUE);

        const std::vector<uint64_t> rings = writesOf(RING);
        ASSERT_EQ(rings.size(), c.rings);
        ASSERT_EQ(writesOf(CONNECT).size(), c.rings);
        // Eight tries of about 1.07 s each, then 5 s to the first ring.
        const uint64_t start = firstSleep(1000);
        EXPECT_EQ(rings.front() - start, 5000u);
        EXPECT_EQ(writesOf(CONNECT).front() - start, 6500u);

        // After the last reconnection: the settings, then the interrupted
        // request, each retry after a lost reply beginning with a burst.
        test::Bytes expected = test::Bytes(test::SYNC_BURST) + settingsLoad() + request;
        const unsigned retries = c.rings == 1 ? c.lostAfterRecovery : 0;
        for (unsigned i = 0; i < retries; ++i) expected = expected + test::SYNC_BURST + request;
        EXPECT_EQ(test::hex(wireAfterLastConnect()), test::hex(expected));

        // The statistics go on counting; the controller is not identified again.
        EXPECT_EQ(linkStats.Retrys, 8u + c.lostAfterRecovery);
        EXPECT_EQ(linkStats.Pakete, 3u + 51u * c.rings + 1u);
        EXPECT_TRUE(equipment().controller().commands().empty());
        EXPECT_EQ(settingsMemory.displaySettings, DISPLAY_SETTINGS);
    }
}

TEST_F(LinkRecoveryTest, SaveInterruptedAtAnyByteStoresWhatTheUserStored) {
    // The recovery reloads the copy from the controller, which still holds
    // the old values of the bytes not yet written.
    struct Save {
        const char* name;
        std::vector<uint8_t> addresses;
        std::vector<uint8_t> before;  // in the controller
        std::vector<uint8_t> after;   // stored by the user
        void (*save)();
    };
    const Save saves[] = {
        {"switching time 1", {14, 15, 16, 17, 18}, {0x7F, 8, 0, 12, 0}, {0x7F, 14, 0, 21, 0}, [] { saveSwitchingTime(0); }},
        {"switching time 9", {54, 55, 56, 57, 58}, {0x15, 6, 30, 7, 0}, {0x7F, 22, 0, 23, 60}, [] { saveSwitchingTime(8); }},
        {"settings", {8, 9, 10, 11, 13}, {100, 0x15, 6, 30, 0x5A}, {90, 0x2A, 7, 45, 0x4E}, [] { saveSettings(); }},
    };
    auto copyHolds = [](uint8_t address) -> uint8_t {
        if (address < 12) return settingsMemory.settingsBytes[address - 8u];
        if (address == 13) return settingsMemory.displaySettings;
        return settingsMemory.switchingTimes[(address - 14u) / 5][(address - 14u) % 5];
    };
    auto store = [](uint8_t address, uint8_t value) {
        if (address < 12) settingsMemory.settingsBytes[address - 8u] = value;
        else if (address == 13) settingsMemory.displaySettings = value;
        else settingsMemory.switchingTimes[(address - 14u) / 5][(address - 14u) % 5] = value;
    };
    for (const Save& save : saves) {
        for (size_t dropAt = 0; dropAt < save.addresses.size(); ++dropAt) {
            SCOPED_TRACE(std::string(save.name) + ", link lost at address " + std::to_string(save.addresses[dropAt]));
            fresh(true);
            for (size_t i = 0; i < save.addresses.size(); ++i) {
                equipment().controller().setClockByte(save.addresses[i], save.before[i], 0);
                store(save.addresses[i], save.after[i]);
            }
            const test::Bytes dropped = test::frame(0x03, save.addresses[dropAt], 0x99, save.after[dropAt]);
            bool armed = false;
            equipment().transcript().setListener([&](const sim::Chunk& chunk) {
                if (armed || chunk.direction != sim::Direction::FromTerminal || chunk.bytes != dropped) return;
                armed = true;
                equipment().stopAnswering(chunk.time);
            });

            EXPECT_EQ(virt::runPiece(save.save), -1);
            ASSERT_TRUE(armed);
            EXPECT_EQ(writesOf(CONNECT).size(), 1u);
            for (size_t i = 0; i < save.addresses.size(); ++i) {
                SCOPED_TRACE("address " + std::to_string(save.addresses[i]));
                EXPECT_EQ(equipment().controller().clockByte(save.addresses[i], virt::now()), save.after[i]);
                EXPECT_EQ(copyHolds(save.addresses[i]), save.after[i]);
            }
            // After the reload, the interrupted byte again and the rest,
            // all with the stored values.
            test::Bytes expected = test::Bytes(test::SYNC_BURST) + settingsLoad();
            for (size_t i = dropAt; i < save.addresses.size(); ++i)
                expected = expected + test::frame(0x03, save.addresses[i], 0x99, save.after[i]);
            EXPECT_EQ(test::hex(wireAfterLastConnect()), test::hex(expected));
            EXPECT_FALSE(messageBoxState.screenSaved);
        }
    }
}

TEST_F(LinkRecoveryTest, RingsEverySixAndAHalfSecondsUntilTheRightAnswerComes) {
    // None of these answers restores the link: silence, only "TA", and an
    // "ATA" that comes too late for its ring and is drained before the next.
    struct Case {
        const char* name;
        std::string answer;
        uint64_t ataDelayMs;
    };
    const Case cases[] = {
        {"silence", "", 200},
        {"TA only", "TA\r", 200},
        {"ATA after the answer was read", "ATA\r", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        equipment().port().setCableAnswer(c.answer);
        equipment().port().timing().ataDelayMs = c.ataDelayMs;
        virt::keysAt(30000, " ");
        virt::keysWhenScreenShows(CLOSE_BOX, " ");

        EXPECT_EQ(virt::runPiece([] { recoverLink(); }), 1);
        EXPECT_EQ(writesOf(RING), (std::vector<uint64_t>{5000, 11500, 18000, 24500}));
        EXPECT_TRUE(writesOf(CONNECT).empty());
        EXPECT_TRUE(everShown(GAVE_UP));
        EXPECT_EQ(linkStats.Pakete, 0u);
    }
}

TEST_F(LinkRecoveryTest, KeyInAnyOneSecondWaitGivesUp) {
    // The keyboard is looked at after each one-second wait: 1 s after the
    // start, four times before each ring, after the answer was read (1.5 s
    // after the ring) and one second later.
    struct Case {
        uint64_t keyAt;
        std::string key;
        uint64_t gaveUpAt;
        size_t rings;
    };
    const Case cases[] = {
        {0, " ", 1000, 0},
        {1500, "\r", 2000, 0},
        {2100, virt::KEY_ESC, 3000, 0},
        {3999, "x", 4000, 0},
        {4500, virt::KEY_UP, 5000, 0},
        {5100, " ", 6500, 1},
        {6600, virt::KEY_DOWN, 7500, 1},
        {7600, "a", 8500, 1},
        {11600, virt::KEY_LEFT, 13000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key at " + std::to_string(c.keyAt));
        fresh();
        equipment().port().setCableAnswer("");  // the controller stays silent
        virt::keysAt(c.keyAt, c.key);
        // A key still waiting (an extended key's second code) would close
        // the box at once; this one comes a minute later.
        virt::keysAt(60000, " ");

        EXPECT_EQ(virt::runPiece([] { recoverLink(); }), 1);
        EXPECT_EQ(firstSleep(50), c.gaveUpAt);
        EXPECT_GE(virt::now(), 60000u);
        EXPECT_EQ(writesOf(RING).size(), c.rings);
        EXPECT_TRUE(everShown(GAVE_UP));
        EXPECT_TRUE(everShown("FEHLER"));
        EXPECT_FALSE(virt::portOpen(1));
        EXPECT_EQ(virt::beepCount(), 2);  // the warning and the error box
    }
}

TEST_F(LinkRecoveryTest, FailingSerialCallEndsWithItsStep) {
    // The ring goes out at 5 s and the connect line at 6.5 s.
    struct Case {
        virt::PortCall call;
        uint64_t from;
        const char* message;
    };
    const Case cases[] = {
        {virt::PortCall::Read, 5000, "ReadFile RING"},
        {virt::PortCall::Write, 5000, "WriteFile RING"},
        {virt::PortCall::TxWait, 5000, "WaitCommEvent RING"},
        {virt::PortCall::Write, 6000, "WriteFile CONNECT"},
        {virt::PortCall::TxWait, 6000, "WaitCommEvent CONNECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fresh();
        virt::failPortCall(1, c.call, c.from);
        virt::keysWhenScreenShows(CLOSE_BOX, " ");

        EXPECT_EQ(virt::runPiece([] { recoverLink(); }), 1);
        EXPECT_TRUE(everShown(c.message));
        EXPECT_TRUE(everShown("FEHLER"));
        EXPECT_FALSE(virt::portOpen(1));
        EXPECT_EQ(virt::now(), c.from == 5000 ? 5000u : 6500u);  // the box closed at once
    }
}

TEST(LinkWithoutRecoveryTest, ModemLinkEndsAtTheEighthFailure) {
    virt::reset();
    test::ScriptedPeer peer;
    peer.answerFromMemory = false;
    virt::attachPort(1, &peer);
    session.portHandle = openPort(1);
    ASSERT_NE(session.portHandle, NO_PORT);
    linkState.modemLink = true;
    virt::keysWhenScreenShows(CLOSE_BOX, " ");

    EXPECT_EQ(virt::runPiece([] { writeRegister(0x91, 0x1234); }), 1);
    EXPECT_TRUE(everShown("Kommunikationsfehler Gerät schreiben"));
    EXPECT_FALSE(everShown(BANNER_LINE));
    EXPECT_EQ(linkStats.Retrys, 8u);
    EXPECT_EQ(peer.count("sync"), 8);
    EXPECT_EQ(peer.count("junk 52"), 0);  // no "R": no ring went out
}

// Sends a byte every millisecond, whatever it is told.
class BabblingPeer : public virt::SerialPeer {
public:
    std::string heard;

    void receive(const uint8_t* data, size_t count, uint64_t) override {
        heard.append(reinterpret_cast<const char*>(data), count);
    }
    size_t transmit(uint8_t* buffer, size_t max, uint64_t now) override {
        size_t n = 0;
        while (n < max && sent_ < now) {
            buffer[n++] = 'U';
            ++sent_;
        }
        return n;
    }
    uint64_t nextEvent(uint64_t now) override { return now + 1; }
    uint32_t lines(uint64_t) override { return LINE_CTS | LINE_DSR | LINE_CARRIER; }

private:
    uint64_t sent_ = 0;
};

TEST(BabblingLineTest, EndsInTheRetriesNotInAHang) {
    struct Case {
        const char* name;
        bool cable;
        const char* message;
    };
    const Case cases[] = {
        {"modem", false, "Kommunikationsfehler Uhrenchip lesen"},
        {"cable", true, GAVE_UP.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virt::reset();
        virt::setTimeLimit(5u * 60u * 1000u);
        BabblingPeer peer;
        virt::attachPort(1, &peer);
        session.portHandle = openPort(1);
        ASSERT_NE(session.portHandle, NO_PORT);
        linkState.modemLink = !c.cable;
        linkState.cableLink = c.cable;
        if (c.cable) virt::keysWhenScreenShows(BANNER_LINE, " ");
        virt::keysWhenScreenShows(CLOSE_BOX, " ");

        EXPECT_EQ(virt::runPiece([] { readClock(4); }), 1);
        EXPECT_TRUE(everShown(c.message));
        EXPECT_EQ(linkStats.Retrys, 8u);
        // Each try gave up after a second of draining and sent no request.
        EXPECT_EQ(peer.heard.find('\x01'), std::string::npos);
        EXPECT_GE(virt::now(), 8u * 1000u);
        EXPECT_LT(virt::now(), 8u * 1200u + (c.cable ? 2000u : 0u));
    }
}

}  // namespace
