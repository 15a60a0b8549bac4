// The emulated display: control codes, the display's character codes,
// clipping, the language sections and the number and time printers, read
// back from the screen grid.
#include "link/transactions.h"
#include "support/program_fixture.h"
#include "console/console.h"
#include "panel/display.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class DisplayTest : public ProgramTest {
protected:
    static constexpr int X = 12, Y = 7;

    void SetUp() override { fresh(); }
    // A blank display at the panel's place, in display colours.
    void fresh() {
        virt::reset();
        setLcdOrigin(X, Y);
        setTextAttribute(ATTR_DISPLAY);
        clearLcd();
    }
    // Line 1 or 2 of the display, 16 cells, as UTF-8.
    static std::string line(int n) { return cells(X, Y + n - 1, 16); }
    // lcd() turns UTF-8 source text into display codes before printing.
    static void print(const std::string& utf8) { printText(lcd(utf8)); }
    // The text and spaces up to the display's 16 columns.
    static std::string padded(const std::string& utf8) { return utf8 + std::string(16 - oem(utf8).size(), ' '); }
};

TEST_F(DisplayTest, ControlCodes) {
    struct Case {
        const char* name;
        std::string text;
        std::string line1, line2;
    };
    const std::vector<Case> cases = {
        {"highlight marks print nothing", "ab\bcd\bef", "abcdef          ", "                "},
        {"new line on line 1 goes to line 2", "ab\ncd", "ab              ", "cd              "},
        {"new line on line 2 goes back to line 1", "ab\ncd\nX", "Xb              ", "cd              "},
        {"form feed clears", "abc\nxyz\fQ", "Q               ", "                "},
        {"return goes to line 1, column 0", "abc\ndef\rX", "Xbc             ", "def             "},
        {"tab prints nothing", "a\tb", "ab              ", "                "},
        {"the expert marker never shows", "Modus^", "Modus           ", "                "},
        {"17th character dropped, no wrap", "0123456789ABCDEFGHI", "0123456789ABCDEF", "                "},
        {"dropped until the next line", "0123456789ABCDEFGH\nok", "0123456789ABCDEF", "ok              "},
        {"brackets are braces", "{ESC}", "[ESC]           ", "                "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        printText(c.text);
        EXPECT_EQ(line(1), c.line1);
        EXPECT_EQ(line(2), c.line2);
        // Column X + 16 is the first cell right of the display and must stay blank in every case.
        EXPECT_EQ(cells(X + 16, Y, 1), " ") << "nothing right of the display";
    }
}

TEST_F(DisplayTest, HighlightColoursAndWhatEndsIt) {
    struct Case {
        const char* name;
        std::string text;
        uint8_t lastAttr;  // of the cell written last, at line 1 column 0 or 2
        bool highlightAfter;
    };
    const std::vector<Case> cases = {
        {"toggled on", "\bX", ATTR_HIGHLIGHT, true},
        {"toggled off", "\b\bX", ATTR_DISPLAY, false},
        {"form feed ends it", "\bab\fX", ATTR_DISPLAY, false},
        {"return keeps it", "\bab\rX", ATTR_HIGHLIGHT, true},
        {"new line ends it", "\bab\nX\rX", ATTR_DISPLAY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        printText(c.text);
        EXPECT_EQ(attrAt(X, Y), c.lastAttr);
        EXPECT_EQ(displayState.highlightOn, c.highlightAfter);
    }
}

TEST_F(DisplayTest, PositionBookkeeping) {
    moveLcd(5, 1);
    EXPECT_EQ(displayState.lcdPos, 0x45);
    putLcdChar('\t');
    // A tab records the current position as the value slot without moving or printing.
    EXPECT_EQ(displayState.valueSlot, 0x45);
    putLcdChar('v');
    EXPECT_EQ(cells(X + 5, Y + 1, 1), "v");

    moveLcd(0x43, 0);  // a position of 0x40 or more names line 2 itself
    putLcdChar('w');
    EXPECT_EQ(cells(X + 3, Y + 1, 1), "w");
    // Writing one character advances the position from 0x43 to 0x44.
    EXPECT_EQ(displayState.lcdPos, 0x44);

    clearLcd();
    EXPECT_EQ(displayState.valueSlot, 0x40);
    EXPECT_EQ(displayState.lcdPos, 0);
    EXPECT_EQ(screen.column, X - 1);
    EXPECT_EQ(screen.row, Y - 1);

    // The Info panes: lines further down are console rows further down, and
    // a new line there goes one row on, not back to the top.
    setLcdOrigin(61, 5);
    moveLcd(0, 9);
    print("SOL\nzwei");
    EXPECT_EQ(cells(61, 14, 4), "SOL ");
    EXPECT_EQ(cells(61, 15, 4), "zwei");

    // padLine fills to the edge and does nothing beyond it.
    fresh();
    print("ab");
    padLine();
    // After "ab" the padding stops at position 16, the right edge; the second call adds nothing
    // beyond it.
    EXPECT_EQ(displayState.lcdPos, 16);
    padLine();
    EXPECT_EQ(cells(X + 16, Y, 1), " ");
}

TEST_F(DisplayTest, CharacterCodes) {
    const std::vector<std::pair<uint8_t, uint8_t>> codes = {
        {0x00, 0x18}, {0x01, 0x84}, {0x02, 0x94}, {0x03, 0x81}, {0x04, 0x8E}, {0x05, 0x99}, {0x06, 0x9A},
        {0x07, 0x19}, {0x5B, 0x8E}, {0x5C, 0x99}, {0x5D, 0x9A}, {0x7B, 0x5B}, {0x7D, 0x5D}, {0xB0, 0xF8},
        {0xDB, 0x4F}, {0xDF, 0xE1}, {0xFF, 0xDB}, {'A', 'A'}, {0x84, 0x84}, {0x20, 0x20},
    };
    for (auto [display, console] : codes) {
        fresh();
        putLcdChar(display);
        // Each display byte must land at the origin cell as its console byte and advance the
        // position by one.
        EXPECT_EQ(static_cast<uint8_t>(screenRowBytes(Y - 1)[X - 1]), console) << "display byte " << int(display);
        EXPECT_EQ(displayState.lcdPos, 1);
    }
    // Texts in the sources become the display's codes.
    fresh();
    print("Grüße 20°C ↓");
    EXPECT_EQ(line(1), "Grüße 20°C ↓    ");
}

TEST_F(DisplayTest, LanguageSections) {
    struct Case {
        const char* name;
        uint8_t language;  // bits 6-7 of the display settings
        std::function<void()> draw;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"German", 0, [] { print("Pumpe~Pump"); }, "Pumpe"},
        {"English", 1, [] { print("Pumpe~Pump"); }, "Pump"},
        {"no English: German", 1, [] { print("Rückspülen"); }, "Rückspülen"},
        {"section missing: whole string from its start", 2, [] { print("Pumpe~Pump"); }, "Pumpe"},
        {"item of the section", 0, [] { printItem(lcd("Auto_Aus_Hand~Auto_Off_Man"), 1); }, "Aus"},
        {"item of the English section", 1, [] { printItem(lcd("Auto_Aus_Hand~Auto_Off_Man"), 2); }, "Man"},
        {"item 0 is before the first _", 1, [] { printItem(lcd("Auto_Aus~Auto_Off"), 0); }, "Auto"},
        {"item beyond the last: the first of the whole string", 1,
         [] { printItem(lcd("Auto_Aus~Car_Off"), 2); }, "Auto"},
        {"item in a text without English", 1, [] { printItem(lcd("OK_ändern"), 1); }, "ändern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The language sits in bits 6 and 7, so language 1 is 0x40 and language 2 is 0x80.
        settingsMemory.displaySettings = static_cast<uint8_t>(c.language << 6);
        c.draw();
        EXPECT_EQ(line(1), padded(c.shown));
    }
}

TEST_F(DisplayTest, Numbers) {
    struct Case {
        int16_t value;
        NumberFormat format;
        const char* shown;
    };
    NumberFormat plain;
    NumberFormat point;
    point.decimalPoint = true;
    NumberFormat two = point;
    two.twoDecimals = true;
    NumberFormat four = point;
    four.fourDigits = true;
    NumberFormat sign;
    sign.signColumn = true;
    NumberFormat signFour = four;
    signFour.signColumn = true;
    // With a decimal point the value counts tenths, so 215 prints 21.5; fourDigits adds a leading
    // column (5 gives "  0.5"), a negative value puts - before the padded digits, and signColumn
    // keeps one column for the sign (5 gives " 5").
    const std::vector<Case> cases = {
        {5, plain, "5"},          {0, plain, "0"},           {-12, plain, "-12"},       {32767, plain, "32767"},
        {-32768, plain, "-32768"}, {215, point, "21.5"},     {5, point, " 0.5"},       {-5, point, "- 0.5"},
        {0, point, " 0.0"},       {-300, point, "-30.0"},    {5, two, "0.05"},         {1234, two, "12.34"},
        {5, four, "  0.5"},       {-5, four, "- 0.5"},       {280, four, " 28.0"},     {5, sign, " 5"},
        {-5, sign, "-5"},         {5, signFour, "  0.5"},
    };
    for (const Case& c : cases) {
        fresh();
        // numberFormat is global and not reset by fresh(), so each case sets it.
        numberFormat = c.format;
        printNumber(c.value);
        EXPECT_EQ(line(1), padded(c.shown)) << "value " << c.value;
    }
}

TEST_F(DisplayTest, TwoDigitsTenthsTimesAndDurations) {
    struct Case {
        const char* name;
        NumberFormat format;
        std::function<void()> print;
        const char* shown;
    };
    NumberFormat plain;
    NumberFormat doubled;
    doubled.doubled = true;
    NumberFormat three;
    three.threeDigits = true;
    NumberFormat threeDoubled = three;
    threeDoubled.doubled = true;
    // doubled prints twice the value (3 gives 06), plain two digits cut at 99, threeDigits allows
    // up to three; a duration is minutes:seconds with the minutes not limited to two digits, so
    // 6061 is 101 × 60 + 1 and prints 101:01.
    const std::vector<Case> cases = {
        {"two digits", plain, [] { printTwoDigits(7); }, "07"},
        {"two digits, 42", plain, [] { printTwoDigits(42); }, "42"},
        {"cut to 99", plain, [] { printTwoDigits(150); }, "99"},
        {"three digits", three, [] { printTwoDigits(7); }, "007"},
        {"three digits, 150", three, [] { printTwoDigits(150); }, "150"},
        {"doubled", doubled, [] { printTwoDigits(3); }, "06"},
        {"doubled, 30", doubled, [] { printTwoDigits(30); }, "60"},
        {"doubled, three digits", threeDoubled, [] { printTwoDigits(30); }, "060"},
        {"tenths", plain, [] { printTenths(123); }, "12.3"},
        {"tenths, small", plain, [] { printTenths(5); }, " 0.5"},
        {"tenths, 255", plain, [] { printTenths(255); }, "25.5"},
        {"time", plain, [] { printTime(8, 5); }, "08:05"},
        {"date", plain, [] { printDate(1, 12, 26); }, "01-12-26"},
        {"duration 59", plain, [] { printDuration(59); }, "00:59"},
        {"duration 6000", plain, [] { printDuration(6000); }, "100:00"},
        {"duration 6061", plain, [] { printDuration(6061); }, "101:01"},
        {"duration 5999", plain, [] { printDuration(5999); }, "99:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        numberFormat = c.format;
        c.print();
        EXPECT_EQ(line(1), padded(c.shown));
    }
    // 23 × 60 + 59 = 1439 minutes.
    EXPECT_EQ(minutesOf(23, 59), 1439);
}

}  // namespace
