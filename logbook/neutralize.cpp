// Making log text harmless for each output.
#include "neutralize.h"

#include <cstdint>
#include <cstdio>

namespace logbook {
namespace {

// Appends a backslash, "x" and two lowercase hex digits, so ESC (0x1B) becomes the four characters
// \x1b; the mask keeps the result to two digits whatever value is passed.
void escapeByte(std::string& out, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", value & 0xFFu);
    out += text;
}

}  // namespace

std::string visibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x20 || b == 0x7F) {
            escapeByte(out, b);
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                   static_cast<uint8_t>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F in UTF-8.
            escapeByte(out, static_cast<uint8_t>(text[++i]));
        } else {
            // Every other byte is copied unchanged, so multi-byte UTF-8 stays intact; only a C1
            // pair such as 0xC2 0x85 becomes the single escape \x85, and its 0xC2 lead byte is
            // dropped.
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string csvField(std::string_view text) {
    // Checked on the raw text: TAB and CR are escaped by visibleText(), but
    // a field that began with them is still marked.
    const bool formula = !text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' ||
                                           text.front() == '@' || text.front() == '\t' || text.front() == '\r');
    std::string shown;
    if (formula) shown += '\'';
    shown += visibleText(text);
    // Decided on the text after the apostrophe and the escapes; CR and LF are already escaped by
    // then, so in practice a comma, a double quote or a leading or trailing space makes the field
    // quoted: a,b becomes "a,b".
    const bool quote = shown.find_first_of(",\"\r\n") != std::string::npos ||
                       (!shown.empty() && (shown.front() == ' ' || shown.back() == ' '));
    if (!quote) return shown;
    std::string out = "\"";
    for (char c : shown) {
        // Each double quote is doubled inside the quotes: say "hi" becomes "say ""hi""".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string htmlText(std::string_view text) {
    std::string out;
    for (char c : visibleText(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace logbook
