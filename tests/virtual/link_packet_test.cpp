// The packet exchange on the wire: request bytes, sync bursts, draining of
// stale bytes, the reply checks, the carrier test, the tries of a
// transaction and the link statistics.
#include "connect/identification.h"
#include "session/startup_state.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "support/link_fixture.h"

#include <functional>

using test::Bytes;
using test::frame;
using test::replyWith;
using test::silent;

namespace {
// Joins the pieces of a scripted reply in order, ignoring their timing, to give every byte the
// peer puts on the wire; accepted cases compare the packet buffer against this.
Bytes delivered(const test::Reply& reply) {
    Bytes all;
    for (const test::Piece& piece : reply) all.insert(all.end(), piece.bytes.begin(), piece.bytes.end());
    return all;
}
}  // namespace

// The table fixes the request layout: the first byte selects the operation (00 read register, 02
// write register, 01 read clock, 03 write clock), then the address, then the value or 99 66 for
// reads, then a last byte that changes with the others, as 00 10 99 66 A2 against 00 04 99 66 B6
// shows.
TEST_F(LinkTest, TransactionsSendTheirRequestBytesAfterABurst) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* request;
    };
    const Case cases[] = {
        {"readRegister(0x10)", [] { readRegister(0x10); }, "00 10 99 66 A2"},
        {"readRegister(4)", [] { readRegister(4); }, "00 04 99 66 B6"},
        {"writeRegister(0x91, 0x1234)", [] { writeRegister(0x91, 0x1234); }, "02 91 12 34 F8"},
        {"writeRegister(0, 0x0401)", [] { writeRegister(0, 0x0401); }, "02 00 04 01 4A"},
        {"readClock(4)", [] { readClock(4); }, "01 04 99 66 B7"},
        {"writeClock(0x0D, 0x5A)", [] { writeClock(0x0D, 0x5A); }, "03 0D 99 5A 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarting per case makes each transaction the connection's first, so each wire text
        // must begin with a sync burst.
        restart();
        // A result of -1 means the piece ran to its end; an ended program gives 1, or 2 in server
        // mode.
        EXPECT_EQ(run(c.call), -1);
        EXPECT_EQ(peer.wireText(), std::string("sync | ") + c.request);
    }
}

// Replies are used one per try in order, so the second request's first try meets the silent entry;
// only the connection's first request and that retry are preceded by a burst, never a request
// after a success.
TEST_F(LinkTest, BurstPrecedesTheFirstRequestAndEveryTryAfterAFailureOnly) {
    peer.replies = {replyWith(frame(0x04, 0, 0, 1)), silent(), replyWith(frame(0x04, 0, 0, 2))};
    EXPECT_EQ(run([] {
                  readRegister(0x10);
                  readRegister(0x11);  // first try lost, second answered
                  readRegister(0x12);
              }),
              -1);
    EXPECT_EQ(peer.wireText(),
              "sync | 00 10 99 66 A2 | 00 11 99 66 A3 | sync | 00 11 99 66 A3 | 00 12 99 66 A0");
}

// The queued bytes at time 0 hold a whole valid-looking reply followed by AE and 55 markers; they
// must be discarded before sending, or the value would come from them and a failed try would be
// counted.
TEST_F(LinkTest, StaleBytesAreDrainedWithoutTouchingTheRequest) {
    peer.sendAt(0, {0x04, 0x00, 0x12, 0x80, 0x55, 0xAE, 0x02});
    peer.replies = {replyWith(frame(0x04, 0x00, 0x12, 0x80))};
    uint16_t value = 0;
    EXPECT_EQ(run([&] { value = readRegister(3); }), -1);
    EXPECT_EQ(peer.wireText(), "sync | 00 03 99 66 B1");
    // The value is read from bytes 2 and 3 of the real reply: 0x12 and 0x80 give 0x1280.
    EXPECT_EQ(value, 0x1280);
    EXPECT_EQ(linkStats.Retrys, 0u);
}

// By the table, firmware 14 accepts 04 as the first byte, firmware 15 and 20 accept AE AE, and 55
// 55 with a good last byte ends remote maintenance only from firmware 15; any reply must be
// exactly five bytes and complete before the deadline, even in pieces.
TEST_F(LinkTest, ReplyChecks) {
    enum Outcome { ACCEPTED, FAILED, ENDED };
    struct Case {
        const char* name;
        uint8_t firmware;
        test::Reply reply;
        Outcome outcome;
    };
    const Case cases[] = {
        {"fw14 plain reply", 14, replyWith({0x04, 0x00, 0x12, 0x34, 0x6F}), ACCEPTED},
        {"fw20 plain reply", 20, replyWith({0x04, 0x00, 0x12, 0x34, 0x6F}), FAILED},
        {"fw20 AE AE", 20, replyWith({0xAE, 0xAE, 0x12, 0x34, 0x6B}), ACCEPTED},
        {"fw15 AE AE", 15, replyWith({0xAE, 0xAE, 0x12, 0x34, 0x6B}), ACCEPTED},
        {"fw20 AE only in byte 0", 20, replyWith(frame(0xAE, 0x00, 0x12, 0x34)), FAILED},
        {"fw20 55 55", 20, replyWith({0x55, 0x55, 0x00, 0x00, 0x4D}), ENDED},
        {"fw15 55 55", 15, replyWith({0x55, 0x55, 0x00, 0x00, 0x4D}), ENDED},
        {"fw20 55 54", 20, replyWith({0x55, 0x54, 0x00, 0x00, 0x4C}), FAILED},
        {"fw14 55 55 is ordinary", 14, replyWith({0x55, 0x55, 0x00, 0x00, 0x4D}), ACCEPTED},
        {"fw20 55 55 with a bad check", 20, replyWith({0x55, 0x55, 0x00, 0x00, 0x4E}), FAILED},
        {"short: four bytes", 14, replyWith({0x04, 0x00, 0x12, 0x34}), FAILED},
        {"overlong: 4 then 2", 14, {{5, {0x04, 0x00, 0x12, 0x34}}, {40, {0x6F, 0x00}}}, FAILED},
        {"unflagged", 14, replyWith(frame(0x00, 0x00, 0x12, 0x34)), FAILED},
        {"corrupt check byte", 14, replyWith({0x04, 0x00, 0x12, 0x34, 0x6E}), FAILED},
        {"corrupt data byte", 14, replyWith({0x04, 0x00, 0x13, 0x34, 0x6F}), FAILED},
        {"missing", 14, silent(), FAILED},
        {"after the deadline", 14, replyWith({0x04, 0x00, 0x12, 0x34, 0x6F}, 1500), FAILED},
        {"in pieces within the deadline", 14, {{5, {0x04, 0x00}}, {600, {0x12, 0x34, 0x6F}}}, ACCEPTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        peer.replies = {c.reply};
        // The key closes the message box in the ended cases so the run reaches its exit instead of
        // waiting for a key.
        virt::keysWhenScreenShows("abgebrochen", " ");
        bool accepted = false;
        const int exit = run([&] {
            deviceIdentity.firmwareVersion = c.firmware;
            // The packet is put in place by hand and sent without a transaction, so no burst
            // appears and the wire holds only these five bytes; setting the flag first shows that
            // a failure clears it.
            linkState.linkSynchronised = true;
            linkState.packet.bytes = {0x00, 0x12, 0x99, 0x66, 0xA0};
            linkState.packet.length = 5;
            accepted = exchangePacket();
        });
        EXPECT_EQ(peer.wireText(), "00 12 99 66 A0");
        switch (c.outcome) {
            case ACCEPTED:
                EXPECT_EQ(exit, -1);
                EXPECT_TRUE(accepted);
                EXPECT_TRUE(linkState.linkSynchronised);
                // An accepted reply overwrites the request in the packet buffer, so its first five
                // bytes must equal the delivered bytes.
                EXPECT_EQ(Bytes(linkState.packet.bytes.begin(), linkState.packet.bytes.begin() + 5),
                          delivered(c.reply));
                break;
            case FAILED:
                EXPECT_EQ(exit, -1);
                EXPECT_FALSE(accepted);
                EXPECT_FALSE(linkState.linkSynchronised);
                break;
            case ENDED:
                EXPECT_EQ(exit, 1);
                EXPECT_TRUE(screenShowed("Fernwartung wurde am Gerät abgebrochen"));
                // Ending the remote maintenance also closes port 1.
                EXPECT_FALSE(virt::portOpen(1));
                break;
        }
    }
}

// The program ends only on a modem link where DSR or CTS is up without the carrier; with no line
// bit at all the test lets the caller go on, and on a cable it never acts.
TEST_F(LinkTest, CarrierTestActsOnlyOnAModemLinkWithADroppedCarrier) {
    struct Case {
        const char* name;
        bool modemLink;
        uint32_t lines;
        bool ends;
    };
    const Case cases[] = {
        {"modem, DSR without carrier", true, LINE_DSR, true},
        {"modem, CTS without carrier", true, LINE_CTS, true},
        {"modem, carrier present", true, LINE_CTS | LINE_DSR | LINE_CARRIER, false},
        {"modem, nothing answers", true, 0, false},
        {"cable, DSR without carrier", false, LINE_DSR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        peer.lineBits = c.lines;
        virt::keysWhenScreenShows("unterbrochen", " ");
        const int exit = run([&] {
            linkState.modemLink = c.modemLink;
            checkCarrier();
        });
        EXPECT_EQ(exit, c.ends ? 1 : -1);
        EXPECT_EQ(screenShowed("Telefonverbindung wurde unterbrochen"), c.ends);
    }
}

TEST_F(LinkTest, DroppedCarrierEndsATransactionAtItsFirstFailure) {
    // With memory answers switched off and only DSR up, the first failed try finds the carrier
    // gone, so the wire holds a single burst and request rather than eight tries.
    peer.answerFromMemory = false;
    peer.lineBits = LINE_DSR;
    virt::keysWhenScreenShows("unterbrochen", " ");
    EXPECT_EQ(run([] {
                  linkState.modemLink = true;
                  readRegister(0x10);
              }),
              1);
    EXPECT_EQ(peer.wireText(), "sync | 00 10 99 66 A2");
    EXPECT_TRUE(screenShowed("Telefonverbindung wurde unterbrochen"));
}

// Each of the eight failed tries sends a burst and a request and counts as a retry, while no
// transaction completes; the message names the failed operation.
TEST_F(LinkTest, EightFailedTriesEndTheProgramWithTheOperationsMessage) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
        bool serverMode;
        int exitCode;
    };
    const Case cases[] = {
        {"readRegister", [] { readRegister(0x10); }, "Kommunikationsfehler Gerät lesen", false, 1},
        {"writeRegister", [] { writeRegister(0x10, 1); }, "Kommunikationsfehler Gerät schreiben", false, 1},
        {"readClock", [] { readClock(4); }, "Kommunikationsfehler Uhrenchip lesen", false, 1},
        {"writeClock", [] { writeClock(4, 1); }, "Kommunikationsfehler Uhrenchip schreiben", false, 1},
        {"readRegister, server mode", [] { readRegister(0x10); }, "Kommunikationsfehler Gerät lesen", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        peer.answerFromMemory = false;
        // In server mode no key is scripted, yet the run must still end, with code 2.
        if (!c.serverMode) virt::keysWhenScreenShows(c.message, " ");
        const int exit = run([&] {
            session.serverMode = c.serverMode;
            linkState.modemLink = true;  // carrier present: the line itself is fine
            c.call();
        });
        EXPECT_EQ(exit, c.exitCode);
        EXPECT_TRUE(screenShowed(c.message));
        EXPECT_TRUE(screenShowed("FEHLER"));
        EXPECT_FALSE(virt::portOpen(1));
        EXPECT_EQ(peer.count("sync"), 8);
        EXPECT_EQ(peer.operations.size(), 8u);
        EXPECT_EQ(linkStats.Retrys, 8u);
        EXPECT_EQ(linkStats.Pakete, 0u);
    }
}

TEST_F(LinkTest, StatisticsCountFailedTriesTransactionsAndResponseTime) {
    // Transaction 1: a lost try, then a reply 30 ms after the request.
    // Transaction 2: a reply within the fixed 10 ms wait after sending.
    peer.replies = {silent(), replyWith(frame(0x04, 0, 0, 1), 30), replyWith(frame(0x04, 0, 0, 2), 5)};
    EXPECT_EQ(run([] {
                  readRegister(0x10);
                  readRegister(0x11);
              }),
              -1);
    // The lost try is the only retry, and both transactions count as completed packets.
    EXPECT_EQ(linkStats.Retrys, 1u);
    EXPECT_EQ(linkStats.Pakete, 2u);
    // Only the successful tries count, without their bursts: 30 + 10 ms.
    EXPECT_EQ(linkStats.responseTimeMs, 40u);
}
