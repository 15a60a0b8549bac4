// The identification of a connected controller: the identification byte, the
// device name, the drain flag and the firmware version in force meanwhile.
#include "connect/identification.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "support/link_fixture.h"
#include "panel/keyboard_state.h"

#include <algorithm>

namespace {

using test::frame;
using test::replyWith;

class IdentificationTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        virt::endKeyInput();  // a fatal box ends at once
    }
    // The controller answers the identification request with byte id, in
    // the reply form of firmware `form`, the rest from its memory.
    void identifiesAs(uint8_t id, uint8_t form = 14) {
        const uint8_t status = form > 14 ? 0xAE : 0x04;
        const uint8_t copy = form > 14 ? 0xAE : 0x00;
        peer.replies.push_back(replyWith(frame(status, copy, 0x2B, id)));
        const uint8_t firmware = id & 0x1F;
        peer.firmware = firmware ? firmware : 14;
        const char name[] = "Testbad ";
        for (int i = 0; i < 4; ++i)
            peer.registers[0x9E + i] = static_cast<uint16_t>(name[2 * i] | name[2 * i + 1] << 8);
    }
    bool reads(const std::string& operation) const {
        return std::count(peer.operations.begin(), peer.operations.end(), operation) > 0;
    }
};

TEST_F(IdentificationTest, IdentificationByte) {
    struct Case {
        uint8_t id;
        int exitCode;  // -1: identified
        uint8_t model, firmware;
        bool nameRead;
    };
    const Case cases[] = {
        {0x8E, -1, 4, 14, true},
        {0xA0, -1, 5, 14, false},  // a reported 0 is 14, and there is no name to read
        {0xD3, -1, 6, 19, true},
        {0xF4, -1, 7, 20, true},
        {0x4E, 1, 2, 14, false},  // bit 7 clear: nothing attached
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        restart();
        virt::endKeyInput();
        identifiesAs(c.id);
        keyboardState.hotkeyTarget = 3;
        linkState.linkSynchronised = true;

        EXPECT_EQ(run(identifyDevice), c.exitCode);
        EXPECT_EQ(peer.wire.at(0), "sync");  // every connection starts with a burst
        EXPECT_EQ(peer.operations.at(0), "reg 00=2B00");
        EXPECT_EQ(deviceIdentity.deviceModel, c.model);
        EXPECT_EQ(deviceIdentity.firmwareVersion, c.firmware);
        EXPECT_EQ(reads("reg?9E"), c.nameRead);
        EXPECT_EQ(deviceIdentity.deviceName, c.nameRead ? "Testbad " : "");
        EXPECT_EQ(keyboardState.hotkeyTarget, 0);
        EXPECT_TRUE(keyboardState.infoAllowed);
        if (c.exitCode < 0) {
            EXPECT_TRUE(reads("clk?08") && reads("clk?3A"));  // the settings memory
        } else {
            EXPECT_TRUE(screenShowed("kein Geraet angeschlossen"));
            EXPECT_FALSE(virt::portOpen(1));
            EXPECT_FALSE(reads("clk?08"));
        }
    }
}

TEST_F(IdentificationTest, DeviceName) {
    struct Case {
        const char* name;
        uint8_t id;
        std::string stored;  // the eight bytes of text block 0
        std::string before;  // the previous caller's
        std::string after;
    };
    const std::vector<Case> cases = {
        {"eight characters", 0x94, "HALLENBD", "", "HALLENBD"},
        {"a NUL ends it", 0x94, std::string("AB\0CDEFG", 8), "", "AB"},
        {"all NUL", 0x94, std::string(8, '\0'), "ALT", ""},
        {"firmware 0 reads none and keeps none", 0x80, "HALLENBD", "ALTER   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        virt::endKeyInput();
        identifiesAs(c.id);
        for (int i = 0; i < 4; ++i)
            peer.registers[0x9E + i] = static_cast<uint16_t>(static_cast<uint8_t>(c.stored[2 * i]) |
                                                             static_cast<uint8_t>(c.stored[2 * i + 1]) << 8);
        deviceIdentity.deviceName = c.before;
        EXPECT_EQ(run(identifyDevice), -1);
        EXPECT_EQ(deviceIdentity.deviceName, c.after);
    }
}

// Identification only ever sets drainHidden, and the KRT03VEL has no such
// flag: its register 3 is never read.
TEST_F(IdentificationTest, DrainHiddenRules) {
    struct Case {
        uint8_t id;
        uint16_t register3;
        bool before, after, register3Read;
    };
    const Case cases[] = {
        {0x8E, 0x0080, false, true, true},
        {0xAE, 0x1280, false, true, true},
        {0x8E, 0xFF7F, false, false, true},
        {0x8E, 0x0000, true, true, true},
        {0xCE, 0x0080, false, false, false},
        {0xCE, 0x0000, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.id) << " " << c.register3);
        restart();
        identifiesAs(c.id);
        peer.registers[3] = c.register3;
        deviceIdentity.drainHidden = c.before;

        EXPECT_EQ(run(identifyDevice), -1);
        EXPECT_EQ(deviceIdentity.drainHidden, c.after);
        EXPECT_EQ(reads("reg?03"), c.register3Read);
        if (c.register3Read) {
            EXPECT_EQ(peer.operations.back(), "reg?03");  // after the settings memory
        }
    }
}

// A second caller's identification reply is checked with the firmware
// version of the first still in force; the new one is known only from it.
TEST_F(IdentificationTest, EarlierFirmwareChecksTheReply) {
    struct Case {
        uint8_t earlier;
        uint8_t id;
        uint8_t form;  // reply form of the controller
        int exitCode;
        uint8_t firmware;
    };
    const Case cases[] = {
        {14, 0x8E, 14, -1, 14},
        {14, 0x94, 20, -1, 20},  // AE AE passes the old check: bit 2 is set
        {20, 0x8E, 20, -1, 14},
        {20, 0x94, 14, 1, 20},   // 04 00 fails the check from firmware 15 on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.earlier) << " " << std::hex << int(c.id));
        restart();
        virt::endKeyInput();
        deviceIdentity.firmwareVersion = c.earlier;
        // A refused reply is refused at every one of the eight tries.
        for (int i = 0; i < (c.exitCode > 0 ? 8 : 1); ++i) identifiesAs(c.id, c.form);

        EXPECT_EQ(run(identifyDevice), c.exitCode);
        EXPECT_EQ(deviceIdentity.firmwareVersion, c.firmware);
        if (c.exitCode > 0) {
            EXPECT_TRUE(screenShowed("Kommunikationsfehler Gerät schreiben"));
            EXPECT_EQ(linkStats.Retrys, 8u);
        }
    }
}

}  // namespace
