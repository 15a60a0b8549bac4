// Register-held texts, the statistics reset and the settings-memory
// transfers, as operations on the wire.
#include "connect/identification.h"
#include "link/transactions.h"
#include "support/link_fixture.h"
#include "platform/screen.h"
#include "console/message_box.h"

#include <functional>

TEST_F(LinkTest, ReadTextBlockTellsBlankFromText) {
    struct Case {
        const char* name;
        int block;
        std::vector<uint16_t> registers;
        const char* text;
        bool notBlank;
    };
    // Each register holds two characters, low byte first, so 0x4F50 gives "PO"; the result is true
    // when any character is not a space.
    const Case cases[] = {
        {"name of eight spaces", 0, {0x2020, 0x2020, 0x2020, 0x2020}, "        ", false},
        {"name POOL 1", 0, {0x4F50, 0x4C4F, 0x3120, 0x2020}, "POOL 1  ", true},
        {"one character at the end", 0, {0x2020, 0x2020, 0x2020, 0x5820}, "       X", true},
        {"blank prefix", 1, std::vector<uint16_t>(6, 0x2020), "            ", false},
        {"phone number", 2, {0x3130, 0x3332, 0x3534, 0x3736, 0x3938, 0x2020}, "0123456789  ", true},
    };
    // These are the first registers of blocks 0, 1 and 2: four registers from 0x9E, then six each
    // from 0x92 and 0x98.
    const uint8_t first[] = {0x9E, 0x92, 0x98};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        std::string expectedOps;
        for (size_t i = 0; i < c.registers.size(); ++i) {
            const uint8_t reg = static_cast<uint8_t>(first[c.block] + i);
            peer.registers[reg] = c.registers[i];
            // The expected reads run upward from the block's first register, one read per
            // register.
            expectedOps += (i ? " reg?" : "reg?") + test::hex(&reg, 1);
        }
        std::string text;
        bool notBlank = false;
        EXPECT_EQ(run([&] { notBlank = readTextBlock(c.block, text); }), -1);
        EXPECT_EQ(notBlank, c.notBlank);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(peer.operationText(), expectedOps);
    }
}

TEST_F(LinkTest, WriteTextBlockStoresTwoCharactersPerRegister) {
    struct Case {
        const char* name;
        int block;
        std::string text;
        const char* operations;
        const char* deviceName;
    };
    // Text is padded with spaces or cut to the block's length, packed low byte first and written
    // in ascending order, so "\xF8\x81" becomes 0x81F8. Only block 0 updates
    // deviceIdentity.deviceName.
    const Case cases[] = {
        {"device name", 0, "ABCDEFGH", "reg 9E=4241 reg 9F=4443 reg A0=4645 reg A1=4847", "ABCDEFGH"},
        {"short name is filled with spaces", 0, "AB", "reg 9E=4241 reg 9F=2020 reg A0=2020 reg A1=2020",
         "AB      "},
        {"long name is cut", 0, "ABCDEFGHIJ", "reg 9E=4241 reg 9F=4443 reg A0=4645 reg A1=4847", "ABCDEFGH"},
        {"bytes above 0x7F stay bytes", 1, "\xF8\x81" "0049      ",
         "reg 92=81F8 reg 93=3030 reg 94=3934 reg 95=2020 reg 96=2020 reg 97=2020", ""},
        {"phone number leaves the name alone", 2, "0123456789  ",
         "reg 98=3130 reg 99=3332 reg 9A=3534 reg 9B=3736 reg 9C=3938 reg 9D=2020", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        EXPECT_EQ(run([&] { writeTextBlock(c.block, c.text); }), -1);
        EXPECT_EQ(peer.operationText(), c.operations);
        EXPECT_EQ(deviceIdentity.deviceName, c.deviceName);
    }
}

TEST_F(LinkTest, ResetStatisticsPerModel) {
    // The eleven counters are cleared in this order for every model, and model 4 also clears A2
    // and A3.
    const std::string counters =
        "reg 87=0000 reg 86=0000 reg 85=0000 reg 84=0000 reg 83=0000 reg 82=0000 reg 81=0000 "
        "reg 80=0000 reg 8C=0000 reg 8D=0000 reg 8E=0000 ";
    struct Case {
        const char* name;
        uint8_t model;
        uint16_t since;  // register 0x91
        std::string operations;
    };
    // When register 0x91 is nonzero, the clock date is packed and written there, so 2005-06-15
    // gives 2767, or 0x0ACF; when it is zero, no date is read or written.
    const Case cases[] = {
        {"VELMORA", 4, 0x0001,
         counters + "reg A2=0000 reg A3=0000 reg?91 clk?04 clk?05 clk?06 reg 91=0ACF"},
        {"KRT04VEL", 5, 0x0001, counters + "reg?91 clk?04 clk?05 clk?06 reg 91=0ACF"},
        {"KRT03VEL", 6, 0x0001, counters + "reg?91 clk?04 clk?05 clk?06 reg 91=0ACF"},
        {"VELMORA without a date", 4, 0x0000, counters + "reg A2=0000 reg A3=0000 reg?91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        peer.registers[0x91] = c.since;
        peer.clock[4] = 0x15;  // 2005-06-15
        peer.clock[5] = 0x06;
        peer.clock[6] = 0x05;
        EXPECT_EQ(run([&] {
                      deviceIdentity.deviceModel = c.model;
                      resetStatistics();
                  }),
                  -1);
        EXPECT_EQ(peer.operationText(), c.operations);
    }
}

namespace {
// Builds the expected "clk?NN" reads for addresses from through to, inclusive and space-separated.
std::string clockReads(int from, int to) {
    std::string ops;
    for (int a = from; a <= to; ++a) {
        const uint8_t address = static_cast<uint8_t>(a);
        ops += (ops.empty() ? "clk?" : " clk?") + test::hex(&address, 1);
    }
    return ops;
}
}  // namespace

TEST_F(LinkTest, SettingsTransfersKeepTheirAddressOrderUnderABanner) {
    struct Case {
        const char* name;
        std::function<void()> transfer;
        std::string operations;
        const char* banner;
    };
    // loadSettings reads addresses 8 through 58 in one pass. saveSettings writes the four settings
    // bytes to 08 through 0B and the display byte to 0D, skipping 0C. Switching-time record r
    // takes five bytes from 0x0E + 5 * r, so record 8 starts at 0x36. Record 9 writes nothing and
    // shows no banner.
    const Case cases[] = {
        {"loadSettings", [] { loadSettings(); }, clockReads(8, 58), "Einstellungen werden gelesen"},
        {"saveSettings", [] { saveSettings(); }, "clk 08=80 clk 09=81 clk 0A=82 clk 0B=83 clk 0D=85",
         "Einstellungen werden gesichert"},
        {"saveSwitchingTime(0)", [] { saveSwitchingTime(0); },
         "clk 0E=00 clk 0F=01 clk 10=02 clk 11=03 clk 12=04", "Schaltzeit wird gesichert"},
        {"saveSwitchingTime(8)", [] { saveSwitchingTime(8); },
         "clk 36=80 clk 37=81 clk 38=82 clk 39=83 clk 3A=84", "Schaltzeit wird gesichert"},
        {"saveSwitchingTime(9) has no record", [] { saveSwitchingTime(9); }, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        EXPECT_EQ(run([&] {
                      settingsMemory.settingsBytes = {0x80, 0x81, 0x82, 0x83};
                      settingsMemory.displaySettings = 0x85;
                      for (int r = 0; r < 9; ++r)
                          for (int i = 0; i < 5; ++i)
                              settingsMemory.switchingTimes[r][i] = static_cast<uint8_t>(r * 16 + i);
                      c.transfer();
                  }),
                  -1);
        EXPECT_EQ(peer.operationText(), c.operations);
        if (c.banner) {
            EXPECT_TRUE(screenShowed(c.banner));
        }
        // Afterwards no message box still holds a saved screen, and no "bitte warten" text
        // remains.
        EXPECT_FALSE(messageBoxState.screenSaved);
        EXPECT_EQ(screenText().find("bitte warten"), std::string::npos);
    }
}

TEST_F(LinkTest, LoadSettingsFillsTheCopyAndDropsAddress12) {
    // Address a holds 0x100 - a, so 08 reads 0xF8. The byte at 0C (0xF4) is read but stored
    // nowhere, the display byte comes from 0D (0xF3), and record 8 starts at 0x36 (0xCA).
    for (int a = 8; a <= 58; ++a) peer.clock[a] = static_cast<uint8_t>(0x100 - a);
    EXPECT_EQ(run([] { loadSettings(); }), -1);
    EXPECT_EQ(settingsMemory.settingsBytes, (std::array<uint8_t, 4>{0xF8, 0xF7, 0xF6, 0xF5}));
    EXPECT_EQ(settingsMemory.displaySettings, 0xF3);
    EXPECT_EQ(settingsMemory.switchingTimes[0], (std::array<uint8_t, 5>{0xF2, 0xF1, 0xF0, 0xEF, 0xEE}));
    EXPECT_EQ(settingsMemory.switchingTimes[8], (std::array<uint8_t, 5>{0xCA, 0xC9, 0xC8, 0xC7, 0xC6}));
}
