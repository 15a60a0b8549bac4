// The emulated controller display on the console grid.
#include "panel/display.h"

#include "link/transactions.h"
#include "platform/screen.h"
#include "platform/state_reset.h"
#include "console/console.h"

#include <array>
#include <utility>

DisplayState displayState;
NumberFormat numberFormat;

namespace {
ResetRegistration resetDisplay([] {
    displayState = DisplayState{};
    numberFormat = NumberFormat{};
});

constexpr uint8_t LINE_2 = 0x40;
constexpr uint8_t OFF_DISPLAY = 0xB0;  // column 16 and beyond, or invalid
constexpr int COLUMNS = 16;

bool onDisplay() { return (displayState.lcdPos & OFF_DISPLAY) == 0; }

// The display's private codes and the characters it lacks.
uint8_t translate(uint8_t b) {
    switch (b) {
        case 0x00: return 0x18;  // up arrow
        case 0x01: return 0x84;  // ä
        case 0x02: return 0x94;  // ö
        case 0x03: return 0x81;  // ü
        case 0x04: case 0x5B: return 0x8E;  // Ä
        case 0x05: case 0x5C: return 0x99;  // Ö
        case 0x06: case 0x5D: return 0x9A;  // Ü
        case 0x07: return 0x19;  // down arrow
        case 0x7B: return 0x5B;  // "{" shows as "["
        case 0x7D: return 0x5D;
        case 0xB0: return 0xF8;  // degree sign
        case 0xDB: return 0x4F;
        case 0xDF: return 0xE1;  // ß
        case 0xFF: return 0xDB;  // full block
        default: return b;
    }
}

// This acts only while highlighting is on, so a line break or a clear never leaves the inverted
// attribute on the cells written after it.
void endHighlight() {
    if (!displayState.highlightOn) return;
    setTextAttribute(ATTR_DISPLAY);
    displayState.highlightOn = false;
}

void putDigit(int d) { putLcdChar(static_cast<uint8_t>('0' + d)); }

// Start of the section of language k (bits 6-7 of the display settings),
// counting every "~" from the start; the German text when it is missing.
size_t languageStart(std::string_view text) {
    // k counts the "~" still to pass, and the loop also stops at the end or at a NUL. With k 1 and
    // "Mo_Di~Mo_Tu", the "~" at index 5 is passed and i ends at 6, the start of "Mo_Tu". With k 2
    // the text runs out while k is still 1, so 0 is returned.
    int k = settingsMemory.displaySettings >> 6;
    size_t i = 0;
    for (; k > 0 && i < text.size() && text[i] != '\0'; ++i)
        if (text[i] == '~') --k;
    return k == 0 ? i : 0;
}

void printFrom(std::string_view text, size_t i) {
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0' || c == '_' || c == '~') return;
        putLcdChar(static_cast<uint8_t>(c));
    }
}
}  // namespace

std::string lcd(std::string_view utf8) {
    static const std::array<std::pair<std::string_view, char>, 10> CODES = {{
        {"ä", '\x01'}, {"ö", '\x02'}, {"ü", '\x03'}, {"Ä", '\x04'}, {"Ö", '\x05'}, {"Ü", '\x06'},
        {"↓", '\x07'}, {"°", '\xB0'}, {"ß", '\xDF'}, {"█", '\xFF'},
    }};
    std::string out;
    out.reserve(utf8.size());
    // Each position is tried against the multi-byte glyphs first; any other byte is copied as it
    // is. For example, "für" becomes 'f', 0x03, 'r'.
    for (size_t i = 0; i < utf8.size();) {
        bool found = false;
        for (const auto& [glyph, code] : CODES) {
            if (utf8.substr(i, glyph.size()) == glyph) {
                out += code;
                i += glyph.size();
                found = true;
                break;
            }
        }
        if (!found) out += utf8[i++];
    }
    return out;
}

void setLcdOrigin(int column, int row) {
    displayState.originColumn = column;
    displayState.originRow = row;
}

void putLcdChar(uint8_t byte) {
    DisplayState& d = displayState;
    switch (byte) {
        case '\b':
            // Each "\b" flips the attribute, so a value is highlighted by putting one "\b" before
            // it and one after it.
            d.highlightOn = !d.highlightOn;
            setTextAttribute(d.highlightOn ? ATTR_HIGHLIGHT : ATTR_DISPLAY);
            return;
        case '\t':
            d.valueSlot = d.lcdPos;
            return;
        case '\n':
            endHighlight();
            if (d.lcdPos & LINE_2) {
                moveLcd(0, 0);
            } else {
                gotoXY(d.originColumn, screen.row + 2);  // the next console row, 1-based
                d.lcdPos = LINE_2;
            }
            return;
        case '\f':
            clearLcd();
            return;
        case '\r':
            moveLcd(0, 0);
            return;
        case '^':
            return;  // marks the expert items; never shown
        default:
            break;
    }
    // The control codes above act even off the display; printable bytes past column 15 are dropped
    // without moving the cursor.
    if (!onDisplay()) return;
    screenPut(translate(byte));
    ++d.lcdPos;
}

void moveLcd(uint8_t pos, uint8_t line) {
    DisplayState& d = displayState;
    uint8_t column = pos & 0x3F;
    if (pos >= LINE_2) {
        line = 1;
        d.lcdPos = pos;
    } else {
        // Only the display's own second line is remembered as such; the
        // further lines of the Info panes each start a pane line of their own.
        d.lcdPos = static_cast<uint8_t>(column | (line == 1 ? LINE_2 : 0));
    }
    gotoXY(d.originColumn + column, d.originRow + line);
}

void clearLcd() {
    homeLcd();
    // The highlight is ended before the blanks are written, so both lines are cleared in the plain
    // display attribute.
    endHighlight();
    printText("                \n                ");
    homeLcd();
    displayState.valueSlot = LINE_2;
}

std::string lcdLineText(int line) {
    const std::string row = screenRowBytes(displayState.originRow - 1 + line);
    const size_t from = static_cast<size_t>(displayState.originColumn - 1);
    return from < row.size() ? row.substr(from, COLUMNS) : std::string();
}

void homeLcd() {
    gotoXY(displayState.originColumn, displayState.originRow);
    displayState.lcdPos = 0;
}

void printText(std::string_view text) { printFrom(text, languageStart(text)); }

std::string_view itemText(std::string_view text, int n) {
    size_t i = languageStart(text);
    for (; n > 0; ++i) {
        if (i >= text.size() || text[i] == '\0' || text[i] == '~') {
            i = 0;  // no such item: the first of the whole string
            break;
        }
        if (text[i] == '_') --n;
    }
    size_t end = i;
    while (end < text.size() && text[end] != '\0' && text[end] != '_' && text[end] != '~') ++end;
    return text.substr(i, end - i);
}

void printItem(std::string_view text, int n) { printFrom(itemText(text, n), 0); }

uint8_t lcdGlyph(uint8_t byte) { return translate(byte); }

// Writes spaces until the position leaves the display: six of them from column 10, none when it is
// already off the display.
void padLine() {
    while (onDisplay()) putLcdChar(' ');
}

void printNumber(int16_t value) {
    const NumberFormat& f = numberFormat;
    // Digits are stored least significant first over a ground of "00" ("000" with two decimals),
    // so raising count for the decimal point prints leading zeros. With one decimal, 5 gives cells
    // 5, 0, space and count 3, printed as " 0.5"; with two decimals it prints "0.05".
    std::array<char, 5> cells = {'0', '0', ' ', ' ', ' '};
    if (f.twoDecimals) cells[2] = '0';
    int v = value;
    const bool negative = v < 0;
    if (negative) {
        putLcdChar('-');
        v = -v;
    } else if (f.signColumn && !f.fourDigits) {
        putLcdChar(' ');
    }
    int count = 0;
    do {
        cells[count++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && count < 5);
    if (f.decimalPoint) {
        if (count < 3) count = 3;
        if (f.fourDigits && !negative && count < 4) count = 4;
    }
    const int pointAfter = f.twoDecimals ? 2 : 1;
    for (int c = count - 1; c >= 0; --c) {
        putLcdChar(static_cast<uint8_t>(cells[c]));
        if (f.decimalPoint && c == pointAfter) putLcdChar('.');
    }
}

void printTwoDigits(uint8_t b) {
    const NumberFormat& f = numberFormat;
    // With doubled, the byte is shown as twice its value, so the padding thresholds halve. With
    // the other flags clear, 4 prints "08" and 30 prints "60". threeDigits pads one more zero, so
    // 7 prints "007"; without it, bytes above 99 show as 99.
    const int hundred = f.doubled ? 50 : 100;
    const int ten = f.doubled ? 5 : 10;
    if (f.threeDigits && b < hundred) putLcdChar('0');
    if (b < ten) putLcdChar('0');
    if (b > 99 && !f.threeDigits) b = 99;
    printNumber(static_cast<int16_t>(f.doubled ? 2 * b : b));
}

void printTenths(uint8_t b) {
    // Always four cells: 57 prints " 5.7" and 123 prints "12.3".
    if (b >= 100) putDigit(b / 100);
    else putLcdChar(' ');
    putDigit(b / 10 % 10);
    putLcdChar('.');
    putDigit(b % 10);
}

void printTime(uint8_t hours, uint8_t minutes) {
    printTwoDigits(hours);
    putLcdChar(':');
    printTwoDigits(minutes);
}

void printDate(uint8_t day, uint8_t month, uint8_t year) {
    printTwoDigits(day);
    putLcdChar('-');
    printTwoDigits(month);
    putLcdChar('-');
    printTwoDigits(year);
}

uint16_t minutesOf(uint8_t hours, uint8_t minutes) { return static_cast<uint16_t>(hours * 60 + minutes); }

void printDuration(int16_t v) {
    // From 100 hours on, the hundreds digit of the hours is printed first: 6125 minutes prints
    // "1", then 125 minutes as "02:05", giving "102:05".
    if (v >= 6000) {
        putDigit(v / 6000);
        v = static_cast<int16_t>(v % 6000);
    }
    printTime(static_cast<uint8_t>(v / 60), static_cast<uint8_t>(v % 60));
}
