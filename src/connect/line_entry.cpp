// Line entry: the boxed one-line editor and the character-set filter.
#include "connect/line_entry.h"

#include "session/startup_state.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "console/console.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int FIELD_COLUMN = 15;
constexpr int FIELD_ROW = 7;
constexpr int PROMPT_WIDTH = 56;
constexpr int PROMPT_LIMIT = 50;
constexpr int CAPACITY_LIMIT = 50;
constexpr size_t SET_LIMIT = 256;

// Builds the byte set named by spec: "x-y" expands to every byte from x to y, and a '-' that is
// first, last or has nothing before it stays a literal. For "!#-Za-z\\" that gives '!', then '#'
// through 'Z', 'a' through 'z' and '\'. The set never grows past SET_LIMIT entries.
std::vector<signed char> buildSet(std::string_view spec) {
    std::vector<signed char> set;
    const size_t n = spec.size();
    for (size_t i = 0; i < n && set.size() < SET_LIMIT; ++i) {
        const auto c = static_cast<signed char>(spec[i]);
        if (c == '-' && i > 0 && i + 1 < n && !set.empty()) {
            // "a-z": the previous character becomes the range up to the next.
            const int first = set.back();
            const int last = static_cast<signed char>(spec[i + 1]);
            set.pop_back();
            set.push_back(static_cast<signed char>(first));
            // Bytes are compared as signed char, so a range whose end is below its start adds only
            // the start.
            for (int ch = first + 1; ch <= last && set.size() < SET_LIMIT; ++ch)
                set.push_back(static_cast<signed char>(ch));
            ++i;
        } else {
            set.push_back(c);
        }
    }
    return set;
}
}  // namespace

void filterChars(std::string_view source, std::string& destination, int capacity, std::string_view spec) {
    destination.clear();
    // With a capacity of 0 or 1 no byte fits, so the result stays empty.
    if (capacity <= 1) return;
    const std::vector<signed char> set = buildSet(spec);
    for (char c : source) {
        if (static_cast<int>(destination.size()) >= capacity - 1) break;
        if (std::find(set.begin(), set.end(), static_cast<signed char>(c)) != set.end()) destination += c;
    }
}

int16_t digitsValue(std::string_view text) {
    std::string digits;
    filterChars(text, digits, 15, "0-9");
    int value = 0;
    // The cap keeps the value at most 32766, so value * 10 cannot overflow even with 14 digits;
    // "12a34" gives 1234.
    for (char d : digits) value = std::min(value * 10 + (d - '0'), PIN_NOT_SET - 1);
    return static_cast<int16_t>(value);
}

bool editLine(std::string& text, int16_t capacity, std::string_view utf8Prompt) {
    const ConsoleCursor saved = saveConsoleCursor();
    // The whole screen is copied here and put back at the end, so the box leaves nothing behind.
    const ScreenCells beneath = screen.cells;

    setTextAttribute(ATTR_HEADING);
    gotoXY(12, 5);
    showCursor(true);
    const std::string prompt = oem(utf8Prompt);
    const int promptLength = std::min<int>(static_cast<int>(prompt.size()), PROMPT_LIMIT);
    // Centres the prompt in the 56-column bar: a 20-byte prompt gets 18 spaces before and 18
    // after. A prompt longer than 50 bytes is cut.
    const int before = (PROMPT_WIDTH - promptLength) / 2;
    repeatChar(' ', static_cast<uint8_t>(before));
    consoleWrite(std::string_view(prompt).substr(0, promptLength));
    repeatChar(' ', static_cast<uint8_t>(PROMPT_WIDTH - before - promptLength));
    drawFrame(12, 6, 50, 1);

    setTextAttribute(ATTR_DISPLAY);
    gotoXY(FIELD_COLUMN, FIELD_ROW);
    const int limit = std::min<int>(capacity, CAPACITY_LIMIT);
    // The length and the cursor are bytes; a longer prefilled text is shown
    // and kept, but nothing can be added at its end.
    int length = static_cast<int>(text.size());
    int cursor = length;
    consoleWrite(std::string_view(text).substr(0, static_cast<size_t>(length)));

    bool confirmed = false;
    for (;;) {
        gotoXY(FIELD_COLUMN + cursor, FIELD_ROW);
        if (!keyWaiting()) {
            // No key can come any more: the entry is abandoned as with Esc.
            if (keyInputEnded()) break;
            sleepMs(50);
            continue;
        }
        const int key = readKeyByte();
        // Extended keys arrive as two bytes; only left (0x4B) and right (0x4D) move the cursor.
        if (key == 0 || key == 0xE0) {
            const int code = readKeyByte();
            if (code == 0x4B && cursor > 0) --cursor;
            if (code == 0x4D && cursor < length) ++cursor;
        } else if (key == 8) {
            // Backspace only deletes at the end of the field. It shortens length but leaves the
            // byte in text until the resize below.
            if (cursor == length && length > 0) {
                --length;
                --cursor;
                gotoXY(FIELD_COLUMN + cursor, FIELD_ROW);
                screenPut(' ');
            }
        } else if (key == 13) {
            // Enter on an empty field is ignored.
            if (length > 0) {
                confirmed = true;
                break;
            }
        } else if (key == 27) {
            break;
        } else if (key >= 0x20 && key <= 0x7F) {
            // Adding at the end stops at limit-1 bytes; overwriting inside the field is always
            // allowed.
            if (length < limit - 1 || cursor < length) {
                screenPut(static_cast<uint8_t>(key));
                // A byte left behind by backspace is overwritten rather than appended.
                if (cursor < static_cast<int>(text.size()))
                    text[static_cast<size_t>(cursor)] = static_cast<char>(key);
                else
                    text += static_cast<char>(key);
                ++cursor;
                length = std::max(length, cursor);
            }
        }
    }

    screen.cells = beneath;
    // Drops the bytes removed by backspace.
    text.resize(static_cast<size_t>(length));
    showCursor(false);
    restoreConsoleCursor(saved);
    if (confirmed) startup.settingsEdited = true;
    return confirmed;
}
