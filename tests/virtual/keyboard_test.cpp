// The controller's keys on the PC keyboard, from the bytes a terminal sends
// to the key code, the steps and the hotkeys; the 5-second notice wait.
#include "link/transactions.h"
#include "session/session.h"
#include "support/connected_fixture.h"
#include "support/program_fixture.h"
#include "support/terminal_keys.h"
#include "support/tone_log.h"
#include "panel/display.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"

#include <string>
#include <vector>

namespace {

using test::terminalKeys;

// Each case drives readKey with the simulated clock and the terminal bytes it is given.
class KeyTest : public ProgramTest {};

TEST_F(KeyTest, EachKeyOfBothTables) {
    struct Case {
        std::string sent;  // as the terminal sends it
        uint8_t model;
        bool fastSteps, rightIsEnter, pending;
        KeyCode key;
        int steps;
        int target;  // hotkey target set, -1 none
        bool accepted;  // lastKeyTime moved
    };
    // A pending hotkey turns every read into KEY_ESC, consumes any byte that is waiting, and
    // leaves lastKeyTime unchanged. "R" is a hotkey except on model 6, and "N" only on model 4.
    // Right arrow counts only when rightIsEnter is set, and fastSteps makes a page key worth 5
    // steps instead of 1.
    const std::vector<Case> cases = {
        {"\r", 4, false, false, false, KEY_ENTER, 0, -1, true},
        {"\r", 4, false, false, true, KEY_ESC, 0, -1, false},
        {"\x1b", 4, false, false, false, KEY_ESC, 0, -1, true},
        {"4", 4, false, false, false, KEY_ESC, 0, -1, true},
        {"+", 4, false, false, false, KEY_NONE, 1, -1, true},
        {"8", 4, false, false, false, KEY_NONE, 1, -1, true},
        {test::TERM_UP, 4, false, false, false, KEY_NONE, 1, -1, true},
        {"\x1bOA", 4, false, false, false, KEY_NONE, 1, -1, true},
        {"-", 4, false, false, false, KEY_NONE, -1, -1, true},
        {"2", 4, false, false, false, KEY_NONE, -1, -1, true},
        {test::TERM_DOWN, 4, false, false, false, KEY_NONE, -1, -1, true},
        {test::TERM_PAGE_UP, 4, false, false, false, KEY_NONE, 1, -1, true},
        {test::TERM_PAGE_UP, 4, true, false, false, KEY_NONE, 5, -1, true},
        {test::TERM_PAGE_DOWN, 4, false, false, false, KEY_NONE, -1, -1, true},
        {test::TERM_PAGE_DOWN, 4, true, false, false, KEY_NONE, -5, -1, true},
        {test::TERM_LEFT, 4, false, false, false, KEY_ESC, 0, -1, true},
        {test::TERM_RIGHT, 4, false, false, false, KEY_NONE, 0, -1, false},
        {test::TERM_RIGHT, 4, false, true, false, KEY_ENTER, 0, -1, true},
        {"5", 4, false, false, false, KEY_INFO, 0, -1, true},
        {"I", 4, false, false, false, KEY_INFO, 0, -1, true},
        {"i", 4, false, false, false, KEY_INFO, 0, -1, true},
        {"i", 4, false, false, true, KEY_ESC, 0, -1, false},
        {"F", 4, false, false, false, KEY_ESC, 0, 0, true},
        {"f", 6, false, false, false, KEY_ESC, 0, 0, true},
        {"R", 4, false, false, false, KEY_ESC, 0, 1, true},
        {"r", 5, false, false, false, KEY_ESC, 0, 1, true},
        {"R", 6, false, false, false, KEY_NONE, 0, -1, false},
        {"H", 6, false, false, false, KEY_ESC, 0, 2, true},
        {"s", 4, false, false, false, KEY_ESC, 0, 3, true},
        {"N", 4, false, false, false, KEY_ESC, 0, 4, true},
        {"n", 5, false, false, false, KEY_NONE, 0, -1, false},
        {"N", 6, false, false, false, KEY_NONE, 0, -1, false},
        {"V", 4, false, false, false, KEY_ESC, 0, 5, true},
        {"k", 6, false, false, false, KEY_ESC, 0, 5, true},
        {"e", 4, false, false, false, KEY_ESC, 0, 6, true},
        {"x", 4, false, false, false, KEY_NONE, 0, -1, false},
        {"x", 4, false, false, true, KEY_ESC, 0, -1, false},
        {"", 4, false, false, false, KEY_NONE, 0, -1, false},
        {"", 4, false, false, true, KEY_ESC, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sent) + " model " + std::to_string(c.model));
        // Clears queued keys, the clock and key state, so one case cannot affect the next.
        virt::reset();
        deviceIdentity.deviceModel = c.model;
        keyboardState.fastSteps = c.fastSteps;
        keyboardState.rightIsEnter = c.rightIsEnter;
        keyboardState.hotkeyPending = c.pending;
        // A preset target of 3 makes a target that was left unchanged detectable.
        keyboardState.hotkeyTarget = 3;
        // The bytes arrive at 1000 ms and the read runs at 1500 ms, so a multi-byte sequence is
        // queued whole before readKey sees it.
        virt::keysAt(1000, terminalKeys(c.sent));
        // 99 is a sentinel that would show readKey never assigned a value.
        KeyCode key = 99;
        virt::runPiece([&] {
            sleepMs(1500);
            key = readKey();
        });
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(keyboardState.stepCount, c.steps);
        EXPECT_EQ(keyboardState.hotkeyPending, c.pending || c.target >= 0);
        if (c.target >= 0) EXPECT_EQ(keyboardState.hotkeyTarget, c.target);
        else EXPECT_EQ(keyboardState.hotkeyTarget, 3);
        // An accepted key stamps lastKeyTime with the time of the read, 1500, not the arrival time
        // of 1000.
        EXPECT_EQ(connectionTimes.lastKeyTime, c.accepted ? 1500u : 0u);
        EXPECT_FALSE(keyWaiting()) << "one key is read whole";
    }
}

class NoticeTest : public ConnectedTest {};

TEST_F(NoticeTest, WaitsFiveSecondsForAKey) {
    struct Case {
        const char* name;
        int keyAt;  // -1: none
        KeyCode key;
        uint64_t returnsAt;
        bool click;
    };
    const std::vector<Case> cases = {
        {"no key: silent after 5 s", -1, KEY_NONE, 5000, false},
        {"a key ends it with a click", 2000, KEY_ENTER, 2000, true},
        {"a key at 4999 ms still counts", 4999, KEY_ENTER, 4999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectTo();
        settingsMemory.displaySettings = 0x08;  // key sounds on
        // The LCD texts are drawn with their top-left corner at column 12, row 7, and the cell
        // checks below read them from there.
        setLcdOrigin(12, 7);
        if (c.keyAt >= 0) virt::keysAt(static_cast<uint64_t>(c.keyAt), "\r");
        KeyCode key = 99;
        // "\f" clears the LCD and "\n" moves to its second row. waitKey shows the text and waits
        // for a key.
        virt::runPiece([&] { key = waitKey(lcd("\fSolar ist nicht\nvorhanden!")); });
        EXPECT_EQ(key, c.key);
        // Returns when the key arrives, or at exactly 5000 ms if none does. The key at 4999 ms
        // comes just before that deadline.
        EXPECT_EQ(virt::now(), c.returnsAt);
        // With key sounds on, only a key plays the click; a timeout ends silently.
        EXPECT_EQ(toneLog.played, c.click ? std::vector<std::string>{"click"} : std::vector<std::string>{});
        // Each LCD row is 16 cells, and shorter text is followed by blanks.
        EXPECT_EQ(cells(12, 7, 16), "Solar ist nicht ");
        EXPECT_EQ(cells(12, 8, 16), "vorhanden!      ");
    }
}

}  // namespace
