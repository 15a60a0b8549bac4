// The clock chip: BCD conversions, time and date, the packed date and the
// summer-time flag set with the time.
#include "link/transactions.h"
#include "support/link_fixture.h"

TEST(BcdConversion, KnownValues) {
    struct Case {
        uint8_t bcd;
        uint8_t bin;
    };
    const Case cases[] = {{0x00, 0}, {0x07, 7}, {0x10, 10}, {0x59, 59}, {0x99, 99}};
    for (const Case& c : cases) {
        EXPECT_EQ(bcdToBin(c.bcd), c.bin) << int(c.bcd);
        EXPECT_EQ(binToBcd(c.bin), c.bcd) << int(c.bin);
    }
}

// The round trip covers every value two BCD digits can hold.
TEST(BcdConversion, RoundTripsEveryTwoDigitNumber) {
    for (int v = 0; v <= 99; ++v) EXPECT_EQ(bcdToBin(binToBcd(static_cast<uint8_t>(v))), v);
}

TEST_F(LinkTest, PackedClockDateReadsDayMonthYear) {
    struct Case {
        const char* name;
        uint8_t day, month, year;  // clock bytes
        uint16_t packed;
    };
    // The date packs as day + 32 * month + 512 * year from the BCD bytes, so 2005-06-15 gives 15 +
    // 192 + 2560 = 2767; stray high bits are dropped, so 0xC1 reads as day 1 and 0xE6 as month 6.
    const Case cases[] = {
        {"2005-06-15", 0x15, 0x06, 0x05, 2767},
        {"2099-12-31", 0x31, 0x12, 0x99, 31 + 12 * 32 + 99 * 512},
        {"2000-01-01", 0x01, 0x01, 0x00, 1 + 32},
        {"stray high bits", 0xC1, 0xE6, 0x05, 1 + 6 * 32 + 5 * 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        peer.clock[4] = c.day;
        peer.clock[5] = c.month;
        peer.clock[6] = c.year;
        uint16_t packed = 0;
        EXPECT_EQ(run([&] { packed = packedClockDate(); }), -1);
        EXPECT_EQ(packed, c.packed);
        // Each date byte is read once, at addresses 4, 5 and 6 in that order.
        EXPECT_EQ(peer.operationText(), "clk?04 clk?05 clk?06");
    }
}

TEST_F(LinkTest, ClockTimeAndDateMaskTheirBytes) {
    // High bits are masked before the BCD conversion: minutes 0xD9 read as 59, and hours 0xE3 and
    // day 0xE7 read as 23 and 27.
    peer.clock = {0x00, 0xD9, 0xE3, 0x07, 0xE7, 0x32, 0x26};
    uint8_t hours = 0, minutes = 0, day = 0, month = 0, year = 0;
    EXPECT_EQ(run([&] {
                  readClockTime(hours, minutes);
                  readClockDate(day, month, year);
                  // Binary arguments go out as BCD to addresses 3 through 6, so 28 is written as
                  // 0x28.
                  writeClockDate(1, 28, 3, 11);
              }),
              -1);
    EXPECT_EQ(hours, 23);
    EXPECT_EQ(minutes, 59);
    EXPECT_EQ(day, 27);
    EXPECT_EQ(month, 32);  // the date keeps bit 5 of the month (mask 0x3F)
    EXPECT_EQ(year, 26);
    EXPECT_EQ(peer.operationText(),
              "clk?01 clk?02 clk?04 clk?05 clk?06 clk 03=01 clk 04=28 clk 05=03 clk 06=11");
}

TEST_F(LinkTest, SetClockTimeWritesTimeThenStoresTheSummerTimeFlag) {
    peer.clock[3] = 2;
    peer.clock[4] = 0x15;
    peer.clock[5] = 0x06;
    EXPECT_EQ(run([] {
                  settingsMemory.settingsBytes = {0x11, 0x22, 0x33, 0x44};
                  settingsMemory.displaySettings = 0x01;
                  setClockTime(14, 7);
              }),
              -1);
    // The time goes to addresses 0, 1 and 2 as seconds, minutes and hours, with the seconds
    // zeroed. Weekday, day and month are then read for the summer-time rule, and the settings copy
    // is saved to 08 through 0B. The display byte at 0D becomes 0x03 from 0x01, since 15 June is
    // summer.
    EXPECT_EQ(peer.operationText(),
              "clk 00=00 clk 01=07 clk 02=14 clk?03 clk?04 clk?05 "
              "clk 08=11 clk 09=22 clk 0A=33 clk 0B=44 clk 0D=03");
    EXPECT_TRUE(screenShowed("Einstellungen werden gesichert"));
}

TEST_F(LinkTest, SummerTimeRule) {
    struct Case {
        const char* name;
        uint8_t weekday;  // 7 = Sunday
        uint8_t day, month;  // BCD
        uint8_t hours, minutes;
        bool summer;
    };
    // Summer runs from 02:00 on the last Sunday of March to 02:00 on the last Sunday of October,
    // and a Sunday counts as last from day 25 on. Bit 5 of the month byte is ignored, so 0x26
    // reads as June.
    const Case cases[] = {
        {"Sun 27 Mar 01:30, before the switch", 7, 0x27, 0x03, 1, 30, false},
        {"Sun 27 Mar 02:00, after the switch", 7, 0x27, 0x03, 2, 0, true},
        {"Sun 30 Oct 01:59, before the switch back", 7, 0x30, 0x10, 1, 59, true},
        {"Sun 30 Oct 02:00, after the switch back", 7, 0x30, 0x10, 2, 0, false},
        {"Mon 28 Mar, last Sunday passed", 1, 0x28, 0x03, 12, 0, true},
        {"Thu 28 Mar, last Sunday to come", 4, 0x28, 0x03, 12, 0, false},
        {"Sun 25 Mar 03:00, the earliest last Sunday", 7, 0x25, 0x03, 3, 0, true},
        {"Sun 25 Oct 03:00, the earliest last Sunday", 7, 0x25, 0x10, 3, 0, false},
        {"Sun 24 Mar 03:00, not the last Sunday", 7, 0x24, 0x03, 3, 0, false},
        {"Sun 24 Oct 03:00, not the last Sunday", 7, 0x24, 0x10, 3, 0, true},
        {"Sat 31 Oct, last Sunday passed", 6, 0x31, 0x10, 12, 0, false},
        {"Fri 1 Apr", 5, 0x01, 0x04, 0, 0, true},
        {"Wed 15 Jun", 3, 0x15, 0x06, 12, 0, true},
        {"Thu 30 Sep", 4, 0x30, 0x09, 23, 59, true},
        {"Sun 31 Jan", 7, 0x31, 0x01, 12, 0, false},
        {"Tue 15 Feb", 2, 0x15, 0x02, 12, 0, false},
        {"Sun 27 Nov", 7, 0x27, 0x11, 1, 0, false},
        {"Mon 1 Dec", 1, 0x01, 0x12, 12, 0, false},
        {"month byte with stray bit 5", 3, 0x15, 0x26, 12, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        peer.clock[3] = c.weekday;
        peer.clock[4] = c.day;
        peer.clock[5] = c.month;
        // Bit 1 starts opposite to the expected flag, so both setting and
        // clearing show; the other bits must survive.
        const uint8_t before = c.summer ? 0xF1 : 0xF3;
        EXPECT_EQ(run([&] {
                      settingsMemory.displaySettings = before;
                      setClockTime(c.hours, c.minutes);
                  }),
                  -1);
        const uint8_t expected = c.summer ? 0xF3 : 0xF1;
        EXPECT_EQ(settingsMemory.displaySettings, expected);
        // The flag also goes to clock address 13, not only to the settings copy.
        EXPECT_EQ(peer.clock[13], expected);
    }
}
