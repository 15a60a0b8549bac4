// The boxed line entry and the character filter.
#include "connect/line_entry.h"
#include "session/startup_state.h"
#include "support/program_fixture.h"
#include "console/console.h"

namespace {

using virt::KEY_BACKSPACE;
using virt::KEY_ENTER;
using virt::KEY_ESC;
using virt::KEY_LEFT;
using virt::KEY_RIGHT;

class LineEntryTest : public ProgramTest {
protected:
    // Queues the keys until the prompt is on screen, runs editLine in isolation and returns
    // whether the entry was confirmed; text is edited in place.
    bool edit(std::string& text, int16_t capacity, const std::string& keys, const char* prompt = "Eingabe") {
        bool result = false;
        virt::keysWhenScreenShows(prompt, keys);
        EXPECT_EQ(virt::runPiece([&] { result = editLine(text, capacity, prompt); }), -1);
        return result;
    }
};

TEST_F(LineEntryTest, KeysEditTheField) {
    struct Case {
        const char* name;
        std::string prefilled;
        int16_t capacity;
        std::string keys;
        bool confirmed;
        std::string text;
    };
    // Typing at the end stops at capacity - 1 characters, and the capacity itself is capped at 50,
    // giving 49. Overtyping inside a full field still works, and a longer prefilled text stays
    // whole. Backspace erases only at the end, Enter on an empty field is ignored, and Esc returns
    // false but keeps the text.
    const Case cases[] = {
        {"at most capacity-1 characters at the end", "", 15, "12345678901234567890" + KEY_ENTER, true,
         "12345678901234"},
        {"a full field can still be overwritten inside", "", 15,
         "12345678901234" + KEY_LEFT + KEY_LEFT + KEY_LEFT + "abcd" + KEY_ENTER, true, "12345678901abc"},
        {"a longer prefilled text is kept whole", "12345678901234567890", 15, "x" + KEY_ENTER, true,
         "12345678901234567890"},
        {"left then typing overwrites", "123", 15, KEY_LEFT + "9" + KEY_ENTER, true, "129"},
        {"backspace in the middle does nothing", "123", 15, KEY_LEFT + KEY_BACKSPACE + KEY_ENTER, true, "123"},
        {"backspace at the end erases", "123", 15, KEY_BACKSPACE + "4" + KEY_ENTER, true, "124"},
        {"right stops at the end", "12", 15, KEY_LEFT + KEY_LEFT + KEY_RIGHT + KEY_RIGHT + KEY_RIGHT + "3" + KEY_ENTER,
         true, "123"},
        {"enter on an empty field does nothing", "", 15, KEY_ENTER + KEY_ESC, false, ""},
        {"enter after erasing everything does nothing", "12", 15,
         KEY_BACKSPACE + KEY_BACKSPACE + KEY_ENTER + KEY_ESC, false, ""},
        {"esc keeps what was typed", "", 15, "7" + KEY_ESC, false, "7"},
        {"control and high bytes are ignored", "", 15, "\x01\x85\xFF" "5" + KEY_ENTER, true, "5"},
        {"other extended keys do nothing", "1", 15, "\xE0\x48" "2" + KEY_ENTER, true, "12"},
        {"capacity is limited to 50", "", 80, std::string(60, 'a') + KEY_ENTER, true, std::string(49, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virt::reset();
        std::string text = c.prefilled;
        EXPECT_EQ(edit(text, c.capacity, c.keys), c.confirmed);
        EXPECT_EQ(text, c.text);
        // startup.settingsEdited is set only by a confirmed entry.
        EXPECT_EQ(startup.settingsEdited, c.confirmed);
    }
}

TEST_F(LineEntryTest, BoxIsDrawnAndScreenRestoredCellForCell) {
    gotoXY(3, 20);
    setTextAttribute(ATTR_DISPLAY);
    consoleText("Hintergrund äöü");
    gotoXY(40, 22);
    // The snapshot is taken after writing background text and moving the cursor, so the cells,
    // attribute, position and cursor visibility must all come back when the box closes.
    const ScreenCells before = screen.cells;

    std::string text = "12";
    virt::keysWhenScreenShows("Portnummer", "3");
    virt::keysWhenScreenShows("123", KEY_ENTER);
    virt::runPiece([&] { editLine(text, 15, "Portnummer (1 bis 8) eingeben <ESC> um abzubrechen"); });

    // The screen while editing: prompt bar at row 5, frame rows 6 to 8, field at column 15 row 7.
    const std::string& editing = virt::screenHistory().at(virt::screenHistory().size() - 2);
    EXPECT_NE(editing.find("   Portnummer (1 bis 8) eingeben <ESC> um abzubrechen   "), std::string::npos);
    // The field row holds the typed text padded with spaces to 51 characters between the frame
    // bars.
    EXPECT_NE(editing.find(" ║ 123" + std::string(48, ' ') + "║ "), std::string::npos) << editing;

    EXPECT_EQ(screen.cells, before);
    EXPECT_EQ(textAttribute(), ATTR_DISPLAY);
    // After gotoXY(40, 22), the position is expected to read back as column 39, row 21.
    EXPECT_EQ(screen.column, 39);
    EXPECT_EQ(screen.row, 21);
    EXPECT_FALSE(screen.cursorVisible);
}

// Ending key input mid-edit acts like Esc: the entry returns false and keeps the typed "12".
TEST_F(LineEntryTest, EndedInputLeavesTheEntryAsEsc) {
    std::string text;
    virt::keysWhenScreenShows("Eingabe", "12");
    virt::endKeyInput();
    bool confirmed = true;
    EXPECT_EQ(virt::runPiece([&] { confirmed = editLine(text, 15, "Eingabe"); }), -1);
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(text, "12");
}

TEST_F(LineEntryTest, LongPromptIsCutToFifty) {
    const std::string prompt = std::string(50, 'p') + "0123456789";
    std::string text;
    virt::keysAt(100, KEY_ESC);
    virt::runPiece([&] { editLine(text, 15, prompt); });
    // The prompt bar shows the first 50 prompt characters with three spaces on each side, and the
    // rest is dropped.
    EXPECT_NE(virt::screenHistory().front().find("   " + std::string(50, 'p') + "   "), std::string::npos);
    EXPECT_EQ(virt::screenHistory().front().find("0123"), std::string::npos);
}

TEST(FilterChars, KeepsTheCharactersOfTheSet) {
    struct Case {
        std::string source;
        int capacity;
        std::string spec;
        std::string result;
    };
    // The spec holds single characters and ranges a-b, and a '-' at the start or end counts as
    // itself. The reversed range 9-0 lets only '9' through. Output is cut to capacity - 1, and a
    // capacity of 1 or less gives an empty result. The stale output is always replaced.
    const Case cases[] = {
        {"COM3", 15, "0-9", "3"},
        {"0,1234-56789 !", 50, "0-9,!", "0,123456789!"},
        {"(0049) 1234 / 56", 50, "0-9,!", "0049123456"},
        {"AT Q0 V1 \"x\" [y]^_`{|}~\\", 50, "!#-Za-z\\", "ATQ0V1xy\\"},
        {"-5-", 15, "-0-9", "-5-"},
        {"0123456789", 15, "9-0", "9"},
        {"abc-", 15, "a-", "a-"},
        {"1234567890123456789", 15, "0-9", "12345678901234"},
        {"123", 1, "0-9", ""},
        {"123", 0, "0-9", ""},
        {"123", -5, "0-9", ""},
        {"a b\x81", 15, " -\x80", " "},  // signed bytes: 0x80 is below the space, so only the space
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        filterChars(c.source, out, c.capacity, c.spec);
        EXPECT_EQ(out, c.result) << c.source << " / " << c.spec;
    }
}

TEST(DigitsValue, ReadsTheDigitsAsANumber) {
    EXPECT_EQ(digitsValue("COM3"), 3);
    EXPECT_EQ(digitsValue("12"), 12);
    EXPECT_EQ(digitsValue(""), 0);
    EXPECT_EQ(digitsValue("abc"), 0);
    EXPECT_EQ(digitsValue("1-2-3-4"), 1234);
    // Non-digits are skipped and the remaining digits are read as one number, so "1-2-3-4" gives
    // 1234 and no digits give 0; an oversized number is clamped to one below PIN_NOT_SET.
    EXPECT_EQ(digitsValue("99999999999999"), PIN_NOT_SET - 1);  // never taken for "no pin"
}

}  // namespace
