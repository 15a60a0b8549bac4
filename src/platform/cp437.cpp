// Code page 437 <-> UTF-8.
#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace {

// Control bytes show their code page 437 glyphs; 0 shows as a space.
constexpr std::array<const char*, 256> GLYPHS = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•",
    "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨",
    "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç",
    "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù",
    "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",
    "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖",
    "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟",
    "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ",
    "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈",
    "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// Decodes one UTF-8 sequence at i and moves i past it. The lead byte sets the count of
// continuation bytes, and 0x3F >> extra keeps its payload bits. For bytes C3 A9: extra 1, cp =
// 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9. A lone continuation byte gives 0xFFFD. A
// sequence cut off by the end of the string returns the bits read so far.
uint32_t decodeOne(std::string_view s, size_t& i) {
    uint8_t b = static_cast<uint8_t>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i++]) & 0x3F);
    return extra == 0 ? 0xFFFD : cp;
}

// Built on the first call and kept for the program's life; it maps each glyph's code point back to
// its byte.
const std::unordered_map<uint32_t, uint8_t>& reverseTable() {
    static const std::unordered_map<uint32_t, uint8_t> table = [] {
        std::unordered_map<uint32_t, uint8_t> t;
        // The glyphs of the control bytes (arrows, suits, notes) are
        // characters the program shows too; ASCII maps to itself anyway.
        for (int b = 255; b >= 1; --b) {
            // Code points below 0x80 never reach the table, because oem copies them directly.
            if (b >= 0x20 && b < 0x80) continue;
            std::string_view g = GLYPHS[b];
            size_t i = 0;
            // Only the glyph's first code point is used as the key.
            t[decodeOne(g, i)] = static_cast<uint8_t>(b);
        }
        return t;
    }();
    return table;
}

}  // namespace

// Every byte value has an entry, so any ch yields a string literal that lives as long as the
// program.
const char* cp437ToUtf8(uint8_t ch) { return GLYPHS[ch]; }

std::string cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Glyphs above ASCII take two or three bytes, so the reserved size is only a lower bound.
    for (char c : bytes) out += GLYPHS[static_cast<uint8_t>(c)];
    return out;
}

// Malformed input decodes to 0xFFFD or to partial bits, which no glyph has, so it becomes '?'.
// Control characters below 0x80 pass through unchanged.
std::string oem(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = decodeOne(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        auto it = reverseTable().find(cp);
        out += it == reverseTable().end() ? '?' : static_cast<char>(it->second);
    }
    return out;
}
