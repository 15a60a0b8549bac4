// The renderer: what reaches the terminal for a grid, changed cells only.
#include "platform/cp437.h"
#include "platform/posix/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using posix::Renderer;

// A full grid of spaces in attribute 0x07, the grey on black that the colour table below turns
// into "37;40". The tests change single cells of this grid.
ScreenCells blankGrid() {
    ScreenCells cells;
    cells.fill(Cell{' ', 0x07});
    return cells;
}

// Cells are stored row by row, so column 5 of row 3 is index 3 * SCREEN_COLUMNS + 5.
Cell& at(ScreenCells& cells, int column, int row) { return cells[row * SCREEN_COLUMNS + column]; }

// The output without its control sequences: what the user reads.
std::string visibleText(const std::string& out) {
    // An ESC that is not followed by '[' is dropped on its own. The bytes after it, such as the
    // "(0" of a character-set switch, stay in the text.
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text += out[i];
            continue;
        }
        // A CSI sequence is skipped up to its final byte in 0x40..0x7E, and the loop's ++i then
        // steps over that final byte as well.
        if (i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
        }
    }
    return text;
}

// Splits UTF-8 text into its characters; an invalid sequence fails the test.
std::vector<std::string> utf8Characters(const std::string& text) {
    // Stops at the first bad lead byte or at a sequence cut off by the end of the text. The
    // characters before it are still returned, so a count check after this fails too.
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<uint8_t>(text[i]);
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        EXPECT_NE(len, 0u) << "bad lead byte at " << i;
        if (len == 0 || i + len > text.size()) break;
        // Each continuation byte must have the form 10xxxxxx.
        for (size_t k = 1; k < len; ++k) EXPECT_EQ(static_cast<uint8_t>(text[i + k]) & 0xC0, 0x80) << "at " << i;
        chars.push_back(text.substr(i, len));
        i += len;
    }
    return chars;
}

// The first render has no earlier frame to compare with, so it writes the whole screen. Afterwards
// the renderer remembers what the terminal shows, so the same grid, cursor and visibility give
// empty output, and again on a third call.
TEST(Renderer, NothingChangedWritesNothing) {
    Renderer renderer;
    ScreenCells cells = blankGrid();
    std::string out;
    renderer.render(cells, 3, 4, true, out);
    ASSERT_FALSE(out.empty());
    out.clear();
    renderer.render(cells, 3, 4, true, out);
    EXPECT_EQ(out, "");
    renderer.render(cells, 3, 4, true, out);
    EXPECT_EQ(out, "");
}

TEST(Renderer, SendsOnlyWhatChanged) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::pair<int, int>, Cell>> changes;  // (column, row) -> cell
        int column, row;
        bool cursorVisible;
        std::string expected;
    };
    // Positions in the expected output are 1-based row;column, so cell (5,3) is reached with
    // "\x1b[4;6H". When the wanted cursor is where writing left it, no move is sent: after X at
    // (5,3) the cursor stands at (6,3). After the last column the position is not assumed, so an
    // explicit move follows. A hidden cursor gets only "\x1b[?25l" and no move.
    const std::vector<Case> cases = {
        {"one cell, same colours", {{{5, 3}, {'X', 0x07}}}, 0, 0, true, "\x1b[4;6HX\x1b[1;1H"},
        {"one cell, new colours", {{{5, 3}, {'X', 0x9F}}}, 0, 0, true, "\x1b[4;6H\x1b[97;104mX\x1b[1;1H"},
        {"neighbours share one move", {{{5, 3}, {'X', 0x07}}, {{6, 3}, {'Y', 0x07}}}, 0, 0, true,
         "\x1b[4;6HXY\x1b[1;1H"},
        {"rows apart, unchanged rows between", {{{5, 3}, {'X', 0x07}}, {{7, 10}, {'Y', 0x07}}, {{0, 24}, {'Z', 0x07}}},
         0, 0, true, "\x1b[4;6HX\x1b[11;8HY\x1b[25;1HZ\x1b[1;1H"},
        {"first cell, the cursor already on it", {{{0, 0}, {'A', 0x07}}}, 1, 0, true, "A"},
        {"cursor already behind the cell", {{{5, 3}, {'X', 0x07}}}, 6, 3, true, "\x1b[4;6HX"},
        {"umlaut as UTF-8", {{{2, 0}, {0x84, 0x07}}}, 0, 0, true, "\x1b[1;3H\xC3\xA4\x1b[1;1H"},
        {"last column forgets the cursor", {{{79, 0}, {'Z', 0x07}}}, 0, 1, true, "\x1b[1;80HZ\x1b[2;1H"},
        {"cursor moved only", {}, 20, 10, true, "\x1b[11;21H"},
        {"cursor hidden", {}, 0, 0, false, "\x1b[?25l"},
        {"hidden cursor is not moved", {{{5, 3}, {'X', 0x07}}}, 0, 0, false, "\x1b[4;6HX\x1b[?25l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh renderer per case, so no frame from an earlier case takes part in the
        // comparison.
        Renderer renderer;
        ScreenCells cells = blankGrid();
        std::string out;
        // This render sets the baseline with the cursor visible at (0,0). Its output is cleared,
        // so only the second render is checked.
        renderer.render(cells, 0, 0, true, out);
        for (const auto& [pos, cell] : c.changes) at(cells, pos.first, pos.second) = cell;
        out.clear();
        renderer.render(cells, c.column, c.row, c.cursorVisible, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Renderer, InvalidateDrawsTheWholeGridAgain) {
    Renderer renderer;
    ScreenCells cells = blankGrid();
    // The row is drawn in 0xCF, bright white on bright red by the table below, so colour sequences
    // are part of the comparison too.
    std::string text = oem("╔═╗ Grüße 20°C");
    for (size_t i = 0; i < text.size(); ++i) at(cells, static_cast<int>(i), 2) = Cell{static_cast<uint8_t>(text[i]), 0xCF};
    std::string first;
    renderer.render(cells, 0, 0, true, first);
    // After invalidate() the renderer has nothing to compare against, so its output must match the
    // first render of this grid byte for byte.
    renderer.invalidate();
    std::string again;
    renderer.render(cells, 0, 0, true, again);
    EXPECT_EQ(again, first);

    // The visible text of a full redraw is every cell's character in order, with no other
    // printable bytes between them.
    std::string expected;
    for (const Cell& cell : cells) expected += cp437ToUtf8(cell.ch);
    EXPECT_EQ(visibleText(again), expected);
    EXPECT_NE(again.find("╔═╗ Grüße 20°C"), std::string::npos);
}

TEST(Renderer, EveryCodePage437ByteIsOneCharacterAndNoControlByte) {
    Renderer renderer;
    ScreenCells cells = blankGrid();
    // Cell b holds byte b, so chars[b] below is the glyph of byte b.
    for (int b = 0; b < 256; ++b) cells[b] = Cell{static_cast<uint8_t>(b), 0x07};
    std::string out;
    renderer.render(cells, 0, 0, false, out);
    std::string text = visibleText(out);
    // No C0 control byte and no DEL may reach the terminal, whatever byte a cell holds.
    for (char c : text) {
        auto b = static_cast<uint8_t>(c);
        EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "control byte " << int(b) << " reaches the terminal";
    }
    std::vector<std::string> chars = utf8Characters(text);
    // Each cell must give exactly one UTF-8 character. A glyph of several characters, or of none,
    // would shift every later column.
    ASSERT_EQ(chars.size(), static_cast<size_t>(SCREEN_COLUMNS * SCREEN_ROWS));

    const std::vector<std::pair<uint8_t, std::string>> glyphs = {
        {0x84, "ä"}, {0x94, "ö"}, {0x81, "ü"}, {0x8E, "Ä"}, {0x99, "Ö"}, {0x9A, "Ü"}, {0xE1, "ß"},
        {0xF8, "°"}, {0x18, "↑"}, {0x19, "↓"}, {0xDB, "█"}, {0xBA, "║"}, {0xCD, "═"}, {0xC9, "╔"},
        {0xBB, "╗"}, {0xC8, "╚"}, {0xBC, "╝"}, {0xCC, "╠"}, {0xB9, "╣"}, {'A', "A"}, {0x00, " "},
    };
    for (const auto& [b, glyph] : glyphs) EXPECT_EQ(chars[b], glyph) << "byte " << int(b);
}

TEST(Renderer, ColoursInAnsiOrder) {
    // Parameters come as foreground, then background. For 0x14, the low nibble 4 gives 31 and the
    // high nibble 1 gives 44. For 0x9F, the high bit of each nibble picks the bright range: 97 and
    // 104.
    const std::vector<std::pair<uint8_t, std::string>> table = {
        {0x9F, "97;104"},  // bright white on bright blue: display panes
        {0x9B, "96;104"},  // bright cyan on bright blue: highlights
        {0x97, "37;104"},  {0x87, "37;100"},
        {0xA8, "90;102"},  // dark grey on bright green: banners
        {0xCF, "97;101"},  // bright white on bright red: error boxes
        {0x4F, "97;41"},   {0x2F, "97;42"}, {0x0F, "97;40"}, {0x07, "37;40"},
        {0x14, "31;44"},   // red and blue swap places
        {0x36, "33;46"},   {0x70, "30;47"}, {0x5D, "95;45"},
    };
    for (const auto& [attr, sgr] : table) EXPECT_EQ(posix::sgrParameters(attr), sgr) << "attribute " << int(attr);
}

// Where bold makes a foreground bright (the Linux console), bold stays on
// until it is switched off: a normal foreground switches it off, a bright
// one is sent as ever; the background is left alone.
TEST(Renderer, NormalColoursSwitchBoldOffWhereBoldIsBright) {
    // With bold as bright, a normal foreground gets 22 in front, so 0x97 becomes "22;37;104". A
    // bright foreground such as 0x9F or 0xA8 is unchanged.
    const std::vector<std::pair<uint8_t, std::string>> table = {
        {0x9F, "97;104"}, {0x97, "22;37;104"}, {0xA8, "90;102"}, {0x07, "22;37;40"}, {0x70, "22;30;47"},
    };
    for (const auto& [attr, sgr] : table)
        EXPECT_EQ(posix::sgrParameters(attr, true), sgr) << "attribute " << int(attr);

    posix::Renderer renderer;
    // Only setBoldIsBright(true) brings the 22 into rendered output.
    renderer.setBoldIsBright(true);
    ScreenCells cells{};
    for (Cell& cell : cells) cell = Cell{' ', 0x07};
    cells[0] = Cell{'A', 0x9F};
    std::string out;
    renderer.render(cells, 0, 0, false, out);
    // Cell 0 is bright and cell 1 normal, so the switch to 0x07 right after 'A' must carry 22.
    EXPECT_NE(out.find("\x1b[97;104mA\x1b[22;37;40m "), std::string::npos) << out;
}

}  // namespace

namespace {

using posix::Charset;

// The output without its CSI sequences (cursor, colours), but with the
// switches of the character set.
std::string withoutCsi(const std::string& out) {
    // Unlike visibleText, an ESC not followed by '[' is kept with its bytes, so "\x1b(0" and
    // "\x1b(B" stay in the compared text.
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "\x1b[") != 0) {
            text += out[i];
            continue;
        }
        i += 2;
        while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
    }
    return text;
}

// The text of one row after rendering a grid with it in a character set.
std::string renderedRow(const std::string& cp437, Charset charset, bool lineDrawing) {
    // Only characters are set: every cell keeps attribute 0x07, and the cursor stays hidden.
    Renderer renderer;
    renderer.setCharset(charset, lineDrawing);
    ScreenCells cells = blankGrid();
    for (size_t i = 0; i < cp437.size(); ++i) at(cells, static_cast<int>(i), 0).ch = static_cast<uint8_t>(cp437[i]);
    std::string out;
    renderer.render(cells, 0, 0, false, out);
    return out;
}

// A frame with a German word in it, as each kind of terminal gets it.
TEST(Renderer, CharacterSetOfTheTerminal) {
    // Double and single frame pieces both become the letters l, q and k between "\x1b(0" and
    // "\x1b(B". Outside UTF-8 the arrow becomes '^'. The degree sign becomes 'o' in ASCII and 0xB0
    // in Latin-1, and ü and ß lose their marks in ASCII.
    const std::string row = "\xC9\xCD\xBB\xDA\xC4\xBF Gr\x81\xE1" "e \xF8\x18";  // ╔═╗┌─┐ Grüße °↑
    const struct {
        const char* name;
        Charset charset;
        bool lineDrawing;
        std::string starts;
    } cases[] = {
        {"UTF-8", Charset::Utf8, true, "╔═╗┌─┐ Grüße °↑"},
        {"Latin-1, line drawing", Charset::Latin1, true, "\x1b(0lqklqk\x1b(B Gr\xFC\xDF" "e \xB0^"},
        {"ASCII, line drawing", Charset::Ascii, true, "\x1b(0lqklqk\x1b(B Gruse o^"},
        {"ASCII only", Charset::Ascii, false, "+-++-+ Gruse o^"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = renderedRow(row, c.charset, c.lineDrawing);
        // Only the start of the row is compared, since the rest of the row is blanks.
        EXPECT_EQ(withoutCsi(out).substr(0, c.starts.size()), c.starts);
        if (c.charset != Charset::Utf8) {
            // For Latin-1 this predicate never holds, so only the ASCII cases are checked for
            // bytes above 0x7F.
            EXPECT_TRUE(std::none_of(out.begin(), out.end(), [&](char ch) {
                return (ch & 0x80) && c.charset == Charset::Ascii;
            })) << "bytes above 0x7F for an ASCII terminal";
        }
    }
}

// Every code page 437 byte takes exactly one cell in every character set,
// so the columns after it stay where they belong.
TEST(Renderer, EveryByteOneCellInEveryCharacterSet) {
    // UTF-8 is not in this loop because its glyphs take several bytes, which the one-byte check
    // below would reject.
    for (Charset charset : {Charset::Latin1, Charset::Ascii}) {
        for (bool lineDrawing : {false, true}) {
            for (int ch = 0; ch < 256; ++ch) {
                const posix::Glyph glyph = posix::terminalGlyph(static_cast<uint8_t>(ch), charset, lineDrawing);
                // One byte per glyph keeps every later column in place.
                ASSERT_EQ(glyph.text.size(), 1u) << "byte " << ch;
                const auto b = static_cast<uint8_t>(glyph.text[0]);
                EXPECT_GE(b, 0x20) << "control byte for " << ch;
                EXPECT_NE(b, 0x7F) << "byte " << ch;
                EXPECT_FALSE(charset == Charset::Ascii && b >= 0x80) << "byte " << ch;
                // Bytes 0x80..0x9F are C1 controls and may be acted on by the terminal instead of
                // drawn.
                EXPECT_FALSE(b >= 0x80 && b < 0xA0) << "C1 control for " << ch;
                // The line-drawing set may only be used when the caller allows it.
                EXPECT_FALSE(!lineDrawing && glyph.lineDrawing) << "byte " << ch;
            }
        }
    }
}

}  // namespace
