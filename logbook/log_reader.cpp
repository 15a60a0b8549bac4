// The log file parser.
#include "log_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace logbook {
namespace {

constexpr std::string_view HEADER_START = "******************** ";
constexpr std::string_view HEADER_END = " ******************";
// " HH:MM:SS  DD.MM.YY" before the closing stars.
constexpr size_t STAMP_LENGTH = 19;
constexpr size_t FIRST_LINE_LENGTH = 139;
constexpr size_t SECOND_LINE_LENGTH = 138;

struct Line {
    std::string text;
    int number;
};

// An editor that converted the file to UTF-8 leaves multi-byte sequences
// where the terminal wrote one Latin-1 byte (a BOM too, sometimes).
bool looksLikeUtf8(const std::string& bytes) {
    bool multiByte = false;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || b < 0xC2 || i + static_cast<size_t>(extra) >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
        multiByte = true;
        i += static_cast<size_t>(extra) + 1;
    }
    return multiByte;
}

// UTF-8 back to Latin-1; what Latin-1 lacks becomes "?".
std::string latin1(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < bytes.size()) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        uint32_t cp = b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < bytes.size(); ++k) cp = cp << 6 | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
        // The full block the terminal logs as "W"; anything else beyond
        // Latin-1 cannot have come from it.
        out += cp < 0x100 ? static_cast<char>(cp) : cp == 0x2588 ? 'W' : '?';
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::vector<Line> splitLines(const std::string& bytes) {
    std::vector<Line> lines;
    int number = 1;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.push_back({bytes.substr(start, i - start), number++});
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.push_back({bytes.substr(start), number});
    return lines;
}

bool twoDigits(std::string_view s, size_t at, int& value) {
    if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
    value = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

bool parseHeader(std::string_view line, LogSession& session) {
    if (line.size() < HEADER_START.size() + STAMP_LENGTH + HEADER_END.size()) return false;
    if (line.substr(0, HEADER_START.size()) != HEADER_START) return false;
    if (line.substr(line.size() - HEADER_END.size()) != HEADER_END) return false;
    const std::string_view stamp = line.substr(line.size() - HEADER_END.size() - STAMP_LENGTH, STAMP_LENGTH);
    // " HH:MM:SS  DD.MM.YY"
    if (stamp[0] != ' ' || stamp[3] != ':' || stamp[6] != ':' || stamp[9] != ' ' || stamp[10] != ' ' ||
        stamp[13] != '.' || stamp[16] != '.')
        return false;
    int yy = 0;
    if (!twoDigits(stamp, 1, session.hour) || !twoDigits(stamp, 4, session.minute) ||
        !twoDigits(stamp, 7, session.second) || !twoDigits(stamp, 11, session.day) ||
        !twoDigits(stamp, 14, session.month) || !twoDigits(stamp, 17, yy))
        return false;
    if (session.hour > 23 || session.minute > 59 || session.second > 59 || session.day < 1 || session.day > 31 ||
        session.month < 1 || session.month > 12)
        return false;
    session.year = 2000 + yy;
    std::string_view name =
        line.substr(HEADER_START.size(), line.size() - HEADER_START.size() - STAMP_LENGTH - HEADER_END.size());
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    session.device = std::string(name);
    return true;
}

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

}  // namespace

std::string utf8(const std::string& latin1Text) {
    std::string out;
    out.reserve(latin1Text.size());
    for (char c : latin1Text) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | b >> 6);
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

void readLog(const std::string& fileName, const std::string& raw, LogContents& contents) {
    std::string bytes = raw;
    if (looksLikeUtf8(raw) || raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes = latin1(raw);
        contents.diagnostics.push_back({fileName, 0, "in UTF-8, not as the terminal writes it: read as UTF-8", false});
    }
    const std::vector<Line> lines = splitLines(bytes);

    auto skip = [&](const Line& line, const std::string& why) {
        contents.diagnostics.push_back({fileName, line.number, why, true});
    };
    LogSession* session = nullptr;
    bool passOpen = false;  // a pass was read; its own empty line is due
    int closingEmpty = 0;   // empty lines towards the session's end
    auto endSession = [&](int atLine) {
        if (session && !session->closed)
            contents.diagnostics.push_back(
                {fileName, atLine, "session of line " + std::to_string(session->line) + " not closed", true});
        session = nullptr;
    };

    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        LogSession header;
        if (parseHeader(line.text, header)) {
            endSession(line.number);
            header.file = fileName;
            header.line = line.number;
            contents.sessions.push_back(header);
            session = &contents.sessions.back();
            passOpen = false;
            closingEmpty = 0;
            continue;
        }
        if (line.text.empty()) {
            if (!session) continue;
            // A pass ends in one empty line, the session in two more.
            if (passOpen) {
                passOpen = false;
            } else if (++closingEmpty == 2) {
                session->closed = true;
                session = nullptr;
            }
            continue;
        }
        if (!session) {
            skip(line, "not part of a session");
            continue;
        }
        closingEmpty = 0;
        // A pass: two lines of exactly their lengths, then an empty line.
        const bool lastLine = i + 1 == lines.size();
        if (line.text.size() != FIRST_LINE_LENGTH || lastLine || lines[i + 1].text.size() != SECOND_LINE_LENGTH) {
            const bool cutOff = (lastLine && line.text.size() <= FIRST_LINE_LENGTH) ||
                                (line.text.size() == FIRST_LINE_LENGTH && i + 2 == lines.size() &&
                                 lines[i + 1].text.size() < SECOND_LINE_LENGTH);
            skip(line, cutOff ? "record cut off" : "not a record");
            if (cutOff) break;
            continue;
        }
        const Line& second = lines[i + 1];
        LogPass pass;
        pass.line = line.number;
        for (int k = 0; k < PANES; ++k) {
            pass.panes[k][0] = line.text.substr(static_cast<size_t>(PANE_STRIDE * k), PANE_WIDTH);
            pass.panes[k][1] = second.text.substr(static_cast<size_t>(PANE_STRIDE * k), PANE_WIDTH);
        }
        // The gaps between the panes are blank in what the terminal writes.
        bool gapsBlank = true;
        for (const std::string* text : {&line.text, &second.text})
            for (int k = 0; k < PANES; ++k) {
                const size_t from = static_cast<size_t>(PANE_STRIDE * k + PANE_WIDTH);
                const size_t to = std::min(text->size(), static_cast<size_t>(PANE_STRIDE * (k + 1)));
                if (from < to && !blank(text->substr(from, to - from))) gapsBlank = false;
            }
        if (!gapsBlank) {
            skip(line, "not a record");
            continue;
        }
        session->passes.push_back(std::move(pass));
        passOpen = true;
        ++i;
    }
    endSession(lines.empty() ? 0 : lines.back().number);
}

}  // namespace logbook
