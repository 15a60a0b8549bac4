// Console primitives, the message box and the tones.
#include "session/startup_state.h"
#include "link/transactions.h"
#include "support/program_fixture.h"
#include "console/console.h"
#include "console/message_box.h"
#include "support/tone_log.h"
#include "panel/tones.h"

namespace {

// Checks the console layer on the virtual screen: frames drawn with box-drawing characters,
// one-based cursor moves, the message box in its banner, error and fatal forms, saving and
// restoring the screen around a wait banner, and which tone patterns play and how long they are.
// Each test reads the grid back through cells, row and attrAt, and message boxes run inside
// virt::runPiece, whose return value is the exit code of a box that ends the program or -1 for one
// that returns. Fatal cases reset the virtual machine and attach a port so closing it can be
// observed; tone tests reset toneLog before each measurement.
class ConsoleTest : public ProgramTest {};

TEST_F(ConsoleTest, DrawFrameDrawsDoubleLineBoxInFrameColours) {
    setTextAttribute(ATTR_BANNER);
    // Width 4 and height 2 give a box of 8 columns by 4 rows at column 4 to 11 and rows 2 to 5,
    // read here with one blank cell each side.
    drawFrame(3, 2, 4, 2);
    EXPECT_EQ(cells(3, 2, 10), " ╔══════╗ ");
    EXPECT_EQ(cells(3, 3, 10), " ║      ║ ");
    EXPECT_EQ(cells(3, 4, 10), " ║      ║ ");
    EXPECT_EQ(cells(3, 5, 10), " ╚══════╝ ");
    EXPECT_EQ(attrAt(4, 2), 0xA7);  // current background, light grey line
    // The attribute and the cursor are left as they were.
    EXPECT_EQ(textAttribute(), ATTR_BANNER);
    // The cursor is zero-based here while gotoXY is one-based, so an unmoved cursor reads 0, 0.
    EXPECT_EQ(screen.column, 0);
    EXPECT_EQ(screen.row, 0);

    // The 0x80 bit on the width draws the top edge with ╠ and ╣ so the box joins the one above it.
    drawFrame(3, 5, 0x80 | 4, 1);  // joined to the box above
    EXPECT_EQ(cells(3, 5, 10), " ╠══════╣ ");
}

TEST_F(ConsoleTest, GotoXYAndRepeatCharAreOneBased) {
    gotoXY(80, 25);
    repeatChar('x', 1);
    EXPECT_EQ(row(25).back(), 'x');
    // Writing into column 80 of row 25 must not scroll, or row 1 would no longer be blank.
    EXPECT_EQ(row(1), std::string(80, ' '));  // the last cell does not scroll the screen
    gotoXY(5, 3);
    // A count of 0 writes nothing, so the cells show only the three dashes that follow.
    repeatChar('-', 0);
    repeatChar('-', 3);
    EXPECT_EQ(cells(5, 3, 4), "--- ");
}

TEST_F(ConsoleTest, BannerOfWidthTwentyIsCentredAndReturns) {
    gotoXY(7, 9);
    setTextAttribute(ATTR_DISPLAY);
    // Flags 0 draw a banner that returns at once, which runPiece reports as -1.
    EXPECT_EQ(virt::runPiece([] { messageBox("12345678901234567890", 0); }), -1);
    // x = 30, y = 12: frame from column 27 to 52, rows 11 to 13.
    EXPECT_EQ(cells(27, 11, 26), " ╔══════════════════════╗ ");
    EXPECT_EQ(cells(27, 12, 26), " ║ 12345678901234567890 ║ ");
    EXPECT_EQ(cells(27, 13, 26), " ╚══════════════════════╝ ");
    EXPECT_EQ(attrAt(30, 12), ATTR_BANNER);
    EXPECT_EQ(attrAt(28, 12), 0xA7);
    EXPECT_EQ(row(10), std::string(80, ' '));  // no title bar on a banner
    EXPECT_EQ(virt::beepCount(), 0);
    // The text attribute and the cursor are put back; gotoXY(7, 9) reads as column 6, row 8
    // zero-based.
    EXPECT_EQ(textAttribute(), ATTR_DISPLAY);
    EXPECT_EQ(screen.column, 6);
    EXPECT_EQ(screen.row, 8);
}

TEST_F(ConsoleTest, ErrorBoxHasFehlerBarAsWideAsItsFrame) {
    // Error style without BOX_FATAL draws and returns, so the box can be inspected.
    EXPECT_EQ(virt::runPiece([] { messageBox("12345678901234567890", BOX_ERROR); }), -1);
    // x = 30, y = 12: the bar on row 10 covers the frame's columns 27 to 52.
    EXPECT_EQ(cells(27, 10, 26), std::string(10, ' ') + "FEHLER" + std::string(10, ' '));
    for (int column = 27; column <= 52; ++column) {
        EXPECT_EQ(attrAt(column, 10), ATTR_ERROR_BOX) << column;
        EXPECT_EQ(attrAt(column, 11), 0xC7) << column;  // the frame: red background, light grey line
    }
    // Columns 26 and 53, one beyond the frame each side, keep ATTR_PLAIN, so the bar is exactly as
    // wide as the frame.
    EXPECT_EQ(attrAt(26, 10), ATTR_PLAIN);
    EXPECT_EQ(attrAt(53, 10), ATTR_PLAIN);
    EXPECT_EQ(cells(27, 12, 26), " ║ 12345678901234567890 ║ ");
    EXPECT_EQ(attrAt(30, 12), ATTR_ERROR_BOX);
    EXPECT_EQ(virt::beepCount(), 1);
}

// The ending line, the wait and the exit code of every fatal flag value.
TEST_F(ConsoleTest, FatalBoxEndsByFlagsAndMode) {
    struct Case {
        uint8_t flags;
        bool serverMode;
        const char* endingLine;
        bool waitsForKey;
        int exitCode;
        bool portClosed;
    };
    // In this table the values with 0x20 set (0x70, 0xF0) expect the port closed, and those with
    // 0x80 set (0xD0, 0xF0) wait for a key and exit with 1 even in server mode, while 0x50 and
    // 0x70 in server mode wait 20000 on the clock and exit with 2.
    const Case cases[] = {
        {0x50, false, "zum beenden eine Taste drücken", true, 1, false},
        {0x70, false, "zum beenden eine Taste drücken", true, 1, true},
        {0xD0, false, "zum beenden eine Taste drücken", true, 1, false},
        {0xF0, false, "zum beenden eine Taste drücken", true, 1, true},
        {0x50, true, "warte jetzt 20 Sekunden bis zum Neustart", false, 2, false},
        {0x70, true, "warte jetzt 20 Sekunden bis zum Neustart", false, 2, true},
        {0xD0, true, "zum beenden eine Taste drücken", true, 1, false},
        {0xF0, true, "zum beenden eine Taste drücken", true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " server " << c.serverMode);
        // Each case resets the virtual machine and opens port 1 again, so the port state and the
        // clock start fresh.
        virt::reset();
        virt::attachPort(1, nullptr, 0x30);
        session.portHandle = openPort(1);
        session.serverMode = c.serverMode;
        virt::keysAt(5000, "\xE0\x48");  // an extended key: both bytes are read
        int code = virt::runPiece([&] { messageBox("Kommunikationsfehler Gerät lesen", c.flags); });
        EXPECT_EQ(code, c.exitCode);
        EXPECT_TRUE(everShown(c.endingLine));
        // A box that waits for a key ends when the key queued at 5000 arrives; one that waits by
        // itself ends at 20000.
        EXPECT_EQ(virt::now(), c.waitsForKey ? 5000u : 20000u);
        EXPECT_EQ(virt::portOpen(1), !c.portClosed);
        EXPECT_EQ(virt::beepCount(), 1);
    }
}

TEST_F(ConsoleTest, FatalBoxDoesNotHangWhenInputHasEnded) {
    virt::endKeyInput();
    // With key input ended, the fatal box still returns its exit code 1 instead of waiting
    // forever.
    EXPECT_EQ(virt::runPiece([] { messageBox("kein Geraet angeschlossen", 0x70); }), 1);
}

TEST_F(ConsoleTest, BannerIsRemovedBeforeErrorBoxAndRestoresCellForCell) {
    gotoXY(1, 3);
    setTextAttribute(ATTR_DISPLAY);
    consoleText("Hintergrund mit Umlauten äöü und Rahmen");
    // A copy of the grid before the banner, for checking a restore cell for cell.
    const ScreenCells before = screen.cells;

    showWaitBanner("Einstellungen werden gelesen\n      bitte warten ...");
    EXPECT_TRUE(messageBoxState.screenSaved);
    EXPECT_NE(screen.cells, before);
    restoreScreen();
    EXPECT_FALSE(messageBoxState.screenSaved);
    EXPECT_EQ(screen.cells, before);

    showWaitBanner("Einstellungen werden gelesen\n      bitte warten ...");
    virt::keysAt(100, "q");
    EXPECT_EQ(virt::runPiece([] { messageBox("Kommunikationsfehler Uhrenchip lesen", 0x70); }), 1);
    // The screen before the last in the history is the one with the error box, which must show the
    // background but not the banner, so the banner was restored away before the box was drawn.
    const std::string& errorScreen = virt::screenHistory().at(virt::screenHistory().size() - 2);
    EXPECT_EQ(errorScreen.find("Einstellungen werden gelesen"), std::string::npos);
    EXPECT_NE(errorScreen.find("Hintergrund mit Umlauten äöü"), std::string::npos);
    EXPECT_EQ(screen.cells, before);  // the box is taken down before the end
}

// Which patterns play for each key-sound setting (bits 3 and 4 of the
// display settings).
TEST_F(ConsoleTest, TonesPlayByKeySoundSetting) {
    struct Case {
        uint8_t displaySettings;
        bool keyTones;
        bool alarm;
    };
    // 0x10 and 0x18 play only the alarm, so bit 4 silences key tones even when bit 3 is set; 0x0F
    // plays everything, so the low bits beside bit 3 do not interfere.
    const Case cases[] = {{0x00, false, false}, {0x08, true, true}, {0x10, false, true}, {0x18, false, true},
                          {0x0F, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.displaySettings));
        toneLog = ToneLog{};
        settingsMemory.displaySettings = c.displaySettings;
        toneClick();
        toneHotkey();
        toneConfirm();
        toneChanged();
        toneLeave();
        toneStored();
        toneCancel();
        toneDiscard();
        const size_t keyTones = toneLog.played.size();
        EXPECT_EQ(keyTones, c.keyTones ? 8u : 0u);
        toneAlarm();
        EXPECT_EQ(toneLog.played.size() - keyTones, c.alarm ? 1u : 0u);
    }
    // No case advances the virtual clock, so tones here neither sound nor delay the program.
    EXPECT_EQ(virt::now(), 0u);  // silent and without delay on the console
}

TEST_F(ConsoleTest, TonePatternsHaveTheirLengths) {
    // Bit 3 on, so every pattern plays and its length can be measured.
    settingsMemory.displaySettings = 0x08;
    struct Case {
        void (*tone)();
        uint32_t length;
    };
    const Case cases[] = {{toneClick, 15},   {toneHotkey, 210},  {toneConfirm, 160},
                          {toneChanged, 770}, {toneLeave, 175},   {toneStored, 155},
                          {toneCancel, 30},   {toneDiscard, 150}, {toneAlarm, 90}};
    for (const Case& c : cases) {
        toneLog = ToneLog{};
        c.tone();
        // On a mismatch the name of the pattern that played is printed.
        EXPECT_EQ(toneLog.totalLength, c.length) << toneLog.played.at(0);
    }
}

}  // namespace
