// Grid to ANSI/VT output, changed cells only.
#include "platform/posix/renderer.h"

#include "platform/cp437.h"

#include <cstring>
#include <type_traits>

namespace posix {

namespace {

// Rows are compared as bytes.
static_assert(std::has_unique_object_representations_v<Cell>);

// Windows colour order (bit 0 blue, bit 2 red) to ANSI order (bit 0 red,
// bit 2 blue); green stays.
int ansiColour(int nibble) {
    return ((nibble & 4) >> 2) | (nibble & 2) | ((nibble & 1) << 2);
}

// Unicode code point of a code page 437 byte.
uint32_t codePoint(uint8_t ch) {
    const auto* p = reinterpret_cast<const uint8_t*>(cp437ToUtf8(ch));
    if (p[0] < 0x80) return p[0];
    const int extra = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
    uint32_t cp = p[0] & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (p[k] & 0x3F);
    return cp;
}

// The VT100 line-drawing piece of a box or block character, 0 for others:
// j k l m are the corners, t u v w the T-pieces, n the cross, q and x the
// lines and a the shaded block. Double and mixed pieces draw single.
char linePiece(uint8_t ch) {
    switch (ch) {
        case 0xB3: case 0xBA: return 'x';
        case 0xC4: case 0xCD: return 'q';
        case 0xDA: case 0xC9: case 0xD6: case 0xD5: return 'l';
        case 0xBF: case 0xBB: case 0xB7: case 0xB8: return 'k';
        case 0xC0: case 0xC8: case 0xD3: case 0xD4: return 'm';
        case 0xD9: case 0xBC: case 0xBD: case 0xBE: return 'j';
        case 0xC3: case 0xCC: case 0xC7: case 0xC6: return 't';
        case 0xB4: case 0xB9: case 0xB6: case 0xB5: return 'u';
        case 0xC1: case 0xCA: case 0xD0: case 0xCF: return 'v';
        case 0xC2: case 0xCB: case 0xD2: case 0xD1: return 'w';
        case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
        case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return 'a';
        default: return 0;
    }
}

char asciiPiece(char piece) {
    switch (piece) {
        case 'x': return '|';
        case 'q': return '-';
        case 'a': return '#';
        default: return '+';
    }
}

// Latin-1 letters 0xC0..0xFF without their accents, for a plain ASCII
// terminal: a German word stays readable (Taste drucken, Ruckspulung).
constexpr std::string_view LATIN1_BASE = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
static_assert(LATIN1_BASE.size() == 0x40);

char asciiOf(uint32_t cp) {
    if (cp >= 0xC0 && cp <= 0xFF) return LATIN1_BASE[cp - 0xC0];
    switch (cp) {
        case 0xB0: return 'o';   // degree sign
        case 0xB7: case 0x2219: return '.';
        case 0x2191: return '^';
        case 0x2193: return 'v';
        case 0x2192: return '>';
        case 0x2190: return '<';
        default: return '?';
    }
}

}  // namespace

Glyph terminalGlyph(uint8_t ch, Charset charset, bool lineDrawing) {
    if (charset == Charset::Utf8) return {cp437ToUtf8(ch), false};
    if (const char piece = linePiece(ch)) {
        if (lineDrawing) return {std::string(1, piece), true};
        return {std::string(1, asciiPiece(piece)), false};
    }
    const uint32_t cp = codePoint(ch);
    if (cp < 0x80) return {std::string(1, static_cast<char>(cp)), false};
    if (charset == Charset::Latin1 && cp >= 0xA0 && cp <= 0xFF) return {std::string(1, static_cast<char>(cp)), false};
    return {std::string(1, asciiOf(cp)), false};
}

std::string terminalText(std::string_view cp437, Charset charset) {
    std::string out;
    for (char c : cp437) out += terminalGlyph(static_cast<uint8_t>(c), charset, false).text;
    return out;
}

void Renderer::setCharset(Charset charset, bool lineDrawing) {
    charset_ = charset;
    lineDrawing_ = charset != Charset::Utf8 && lineDrawing;
    invalidate();
}

void Renderer::setBoldIsBright(bool boldIsBright) {
    boldIsBright_ = boldIsBright;
    invalidate();
}

std::string sgrParameters(uint8_t attr, bool boldIsBright) {
    int fg = attr & 0x0F;
    int bg = attr >> 4;
    int fgCode = (fg & 8 ? 90 : 30) + ansiColour(fg);
    int bgCode = (bg & 8 ? 100 : 40) + ansiColour(bg);
    return (boldIsBright && !(fg & 8) ? "22;" : "") + std::to_string(fgCode) + ";" + std::to_string(bgCode);
}

void Renderer::invalidate() {
    valid_ = false;
    attr_ = -1;
    column_ = -1;
    row_ = -1;
    cursorShown_ = -1;
    lineSet_ = -1;
}

void Renderer::moveTo(int column, int row, std::string& out) {
    if (column == column_ && row == row_) return;
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    column_ = column;
    row_ = row;
}

void Renderer::render(const ScreenCells& cells, int column, int row, bool cursorVisible, std::string& out) {
    // Most flushes find the grid as the terminal shows it (an idle screen:
    // every one of them), and most of the others change a row or two; the
    // byte comparisons pass over what is unchanged.
    const bool unchanged = valid_ && std::memcmp(cells.data(), shown_.data(), sizeof cells) == 0;
    for (int r = 0; r < SCREEN_ROWS && !unchanged; ++r) {
        const size_t rowStart = static_cast<size_t>(r) * SCREEN_COLUMNS;
        if (valid_ && std::memcmp(&cells[rowStart], &shown_[rowStart], SCREEN_COLUMNS * sizeof(Cell)) == 0)
            continue;
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            const Cell& cell = cells[r * SCREEN_COLUMNS + c];
            Cell& seen = shown_[r * SCREEN_COLUMNS + c];
            if (valid_ && cell == seen) continue;
            moveTo(c, r, out);
            if (cell.attr != attr_) {
                out += "\x1b[" + sgrParameters(cell.attr, boldIsBright_) + "m";
                attr_ = cell.attr;
            }
            if (charset_ == Charset::Utf8) {
                out += cp437ToUtf8(cell.ch);
            } else {
                const Glyph glyph = terminalGlyph(cell.ch, charset_, lineDrawing_);
                // G0 switched between ASCII and line drawing only where a
                // run of the other kind starts.
                if (lineDrawing_ && static_cast<int>(glyph.lineDrawing) != lineSet_) {
                    out += glyph.lineDrawing ? "\x1b(0" : "\x1b(B";
                    lineSet_ = glyph.lineDrawing;
                }
                out += glyph.text;
            }
            seen = cell;
            // After the last column the terminal holds a pending wrap; where
            // its cursor stands then depends on the terminal, so forget it.
            if (++column_ == SCREEN_COLUMNS) column_ = row_ = -1;
        }
    }
    valid_ = true;

    if (cursorVisible) moveTo(column, row, out);
    if (static_cast<int>(cursorVisible) != cursorShown_) {
        out += cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
        cursorShown_ = cursorVisible;
    }
}

}  // namespace posix
