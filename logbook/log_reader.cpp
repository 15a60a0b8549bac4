// The log file parser.
#include "log_reader.h"

#include "neutralize.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

namespace logbook {
namespace {

constexpr std::string_view HEADER_START = "******************** ";
constexpr std::string_view HEADER_END = " ******************";
constexpr std::string_view BOM = "\xEF\xBB\xBF";
// " HH:MM:SS  DD.MM.YY" before the closing stars.
constexpr size_t STAMP_LENGTH = 19;
constexpr size_t FIRST_LINE_LENGTH = 139;
constexpr size_t SECOND_LINE_LENGTH = 138;
// Of a longer line only its last KEPT_OF_LONG_LINE..2*KEPT_OF_LONG_LINE
// bytes are kept: none of it can be a record, and a header cut onto its
// end is all that is read from it.
constexpr size_t KEPT_OF_LONG_LINE = 4096;
constexpr size_t READ_PIECE = 64 * 1024;

// Valid UTF-8 with at least one character beyond ASCII, and none that the
// terminal cannot have written (Latin-1 and the full block): what an editor
// that converted the file leaves where the terminal wrote one Latin-1 byte.
// Latin-1 text is seldom valid UTF-8 of that kind ("\xC4\xB0" would be).
bool convertedToUtf8(std::string_view bytes) {
    bool multiByte = false;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 0;
        if (extra == 0 || i + extra >= bytes.size()) return false;
        uint32_t cp = b & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = cp << 6 | (next & 0x3Fu);
        }
        if (!((extra == 1 && cp >= 0x80 && cp < 0x100) || (extra == 2 && cp == 0x2588))) return false;
        multiByte = true;
        i += extra + 1;
    }
    return multiByte;
}

// Valid UTF-8 back to Latin-1; what Latin-1 lacks becomes "?".
std::string latin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        uint32_t cp = b & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra && i + k < bytes.size(); ++k)
            cp = cp << 6 | (static_cast<uint8_t>(bytes[i + k]) & 0x3Fu);
        // The full block the terminal logs as "W"; anything else beyond
        // Latin-1 cannot have come from it.
        out += cp < 0x100 ? static_cast<char>(cp) : cp == 0x2588 ? 'W' : '?';
        i += extra + 1;
    }
    return out;
}

bool twoDigits(std::string_view s, size_t at, int& value) {
    if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
    value = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

bool parseHeader(std::string_view line, SessionHead& session) {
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

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

struct Line {
    std::string text;
    LineNumber number = 0;
};

}  // namespace

struct LogParser::State {
    std::string file;
    LogHandlers handlers;

    // The line being gathered.
    std::string gathered;
    bool headDropped = false;  // a long line: its start is gone
    bool afterCr = false;      // an LF next ends no line (CR LF)
    LineNumber lines = 0;      // lines ended so far
    bool utf8Noted = false;

    std::optional<LogSession> session;
    bool passOpen = false;  // a pass was read; its own empty line is due
    int closingEmpty = 0;   // empty lines towards the session's end
    // Lines of a session that may start a record: a first line, and the
    // start of its second when that came short.
    std::vector<Line> pending;

    int shown = 0;
    LineNumber notShown = 0, notShownSkipped = 0;

    void report(LineNumber line, std::string text, bool skipped) {
        if (shown < SHOWN_DIAGNOSTICS) {
            ++shown;
            if (handlers.diagnostic) handlers.diagnostic({file, line, std::move(text), skipped});
            return;
        }
        ++notShown;
        if (skipped) ++notShownSkipped;
    }

    void dropPending(const char* firstWhy, const char* restWhy) {
        for (size_t k = 0; k < pending.size(); ++k)
            if (k == 0 || restWhy) report(pending[k].number, k == 0 ? firstWhy : restWhy, true);
        pending.clear();
    }

    void endSession() {
        if (!session) return;
        if (!session->closed) report(session->line, "session not closed, listed as cut off", false);
        LogSession ended = std::move(*session);
        session.reset();
        if (handlers.session) handlers.session(std::move(ended));
    }

    void startSession(SessionHead&& head, LineNumber number) {
        endSession();
        session.emplace();
        static_cast<SessionHead&>(*session) = std::move(head);
        session->file = file;
        session->line = number;
        passOpen = false;
        closingEmpty = 0;
    }

    // A first and a second line of their lengths, the gaps between the
    // panes blank as the terminal writes them.
    bool takePass(const Line& first, const std::string& second) {
        for (const std::string* text : {&first.text, &second})
            for (int k = 0; k < PANES; ++k) {
                const size_t from = static_cast<size_t>(PANE_STRIDE * k + PANE_WIDTH);
                const size_t to = std::min(text->size(), static_cast<size_t>(PANE_STRIDE * (k + 1)));
                if (from < to && !blank(std::string_view(*text).substr(from, to - from))) return false;
            }
        LogPass pass;
        pass.line = first.number;
        for (int k = 0; k < PANES; ++k) {
            pass.panes[k][0] = first.text.substr(static_cast<size_t>(PANE_STRIDE * k), PANE_WIDTH);
            pass.panes[k][1] = second.substr(static_cast<size_t>(PANE_STRIDE * k), PANE_WIDTH);
        }
        session->passes.push_back(std::move(pass));
        passOpen = true;
        return true;
    }

    void contentLine(std::string&& text, LineNumber number) {
        closingEmpty = 0;
        if (pending.size() == 1 && pending[0].text.size() == FIRST_LINE_LENGTH) {
            if (text.size() == SECOND_LINE_LENGTH) {
                const Line first = std::move(pending[0]);
                pending.clear();
                if (takePass(first, text)) return;
                report(first.number, "not a record", true);
            } else if (text.size() < SECOND_LINE_LENGTH) {
                pending.push_back({std::move(text), number});
                return;
            }
        }
        dropPending("not a record", "not a record");
        pending.push_back({std::move(text), number});
    }

    // The last header inside the line: where it starts, or npos.
    size_t headerInside(std::string_view text, SessionHead& head) const {
        const size_t first = headDropped ? 0 : 1;
        for (size_t at = text.rfind(HEADER_START); at != std::string_view::npos && at >= first;
             at = at == 0 ? std::string_view::npos : text.rfind(HEADER_START, at - 1))
            if (parseHeader(text.substr(at), head)) return at;
        return std::string_view::npos;
    }

    void line(std::string&& text, LineNumber number) {
        SessionHead head;
        // A header inside first: a header cut short with the next appended
        // reads from its start as one header with stars in the name.
        if (headerInside(text, head) != std::string_view::npos) {
            // The line before the header was cut: that record alone is lost.
            if (!session) report(number, "not part of a session", true);
            else if (pending.empty()) report(number, "record cut off", true);
            else dropPending("record cut off", nullptr);
            startSession(std::move(head), number);
            return;
        }
        if (!headDropped && parseHeader(text, head)) {
            dropPending("not a record", "not a record");
            startSession(std::move(head), number);
            return;
        }
        if (text.empty()) {
            dropPending("not a record", "not a record");
            if (!session) return;
            // A pass ends in one empty line, the session in two more.
            if (passOpen) {
                passOpen = false;
            } else if (++closingEmpty == 2) {
                session->closed = true;
                endSession();
            }
            return;
        }
        if (!session) {
            report(number, "not part of a session", true);
            return;
        }
        contentLine(std::move(text), number);
    }

    // Which length a record line would have here: the second line's when a
    // first one waits for it, else the first line's.
    size_t recordLengthDue() const {
        return session && pending.size() == 1 && pending[0].text.size() == FIRST_LINE_LENGTH ? SECOND_LINE_LENGTH
                                                                                             : FIRST_LINE_LENGTH;
    }

    void endLine() {
        ++lines;
        std::string_view bytes = gathered;
        const bool bom = lines == 1 && bytes.substr(0, BOM.size()) == BOM;
        if (bom) bytes.remove_prefix(BOM.size());
        bool converted = bom || convertedToUtf8(bytes);
        std::string text = converted ? latin1(bytes) : std::string(bytes);
        // Latin-1 display text can happen to be valid UTF-8 (a box
        // character before a degree sign): a line that has the record's
        // length only as written is the terminal's own.
        if (converted && !bom && bytes.size() == recordLengthDue() && text.size() != bytes.size()) {
            converted = false;
            text = std::string(bytes);
        }
        if (converted && !utf8Noted) {
            report(0, "in UTF-8, not as the terminal writes it: read as UTF-8", false);
            utf8Noted = true;
        }
        gathered.clear();
        line(std::move(text), lines);
        headDropped = false;
    }

    void gather(std::string_view bytes) {
        gathered.append(bytes);
        if (gathered.size() > 2 * KEPT_OF_LONG_LINE) {
            gathered.erase(0, gathered.size() - KEPT_OF_LONG_LINE);
            headDropped = true;
        }
    }
};

LogParser::LogParser(std::string fileName, LogHandlers handlers) : state(std::make_unique<State>()) {
    state->file = std::move(fileName);
    state->handlers = std::move(handlers);
}
LogParser::~LogParser() = default;
LogParser::LogParser(LogParser&&) noexcept = default;
LogParser& LogParser::operator=(LogParser&&) noexcept = default;

void LogParser::feed(std::string_view bytes) {
    State& s = *state;
    size_t from = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        if (c == '\n' && s.afterCr && i == from && s.gathered.empty() && !s.headDropped) {
            // The LF of a CR LF.
            s.afterCr = false;
            from = i + 1;
            continue;
        }
        s.gather(bytes.substr(from, i - from));
        s.endLine();
        s.afterCr = c == '\r';
        from = i + 1;
    }
    if (from < bytes.size()) {
        s.gather(bytes.substr(from));
        s.afterCr = false;
    }
}

void LogParser::finish() {
    State& s = *state;
    if (!s.gathered.empty() || s.headDropped) s.endLine();
    s.afterCr = false;
    if (!s.pending.empty()) {
        const bool shortFirst = s.pending[0].text.size() <= FIRST_LINE_LENGTH;
        s.dropPending(shortFirst ? "record cut off" : "not a record", shortFirst ? nullptr : "not a record");
    }
    s.endSession();
    if (s.notShown && s.handlers.diagnostic)
        s.handlers.diagnostic({s.file, 0,
                               std::to_string(s.notShown) + " more messages not shown (" +
                                   std::to_string(s.notShownSkipped) + " lines skipped)",
                               s.notShownSkipped > 0});
    s.shown = 0;
    s.notShown = s.notShownSkipped = 0;
}

bool readLogStream(std::FILE* in, LogParser& parser, std::string& error) {
    std::vector<char> piece(READ_PIECE);
    for (;;) {
        const size_t got = std::fread(piece.data(), 1, piece.size(), in);
        if (got > 0) parser.feed(std::string_view(piece.data(), got));
        if (got == piece.size()) continue;
        if (std::ferror(in)) {
            error = std::strerror(errno);
            parser.finish();
            return false;
        }
        break;
    }
    parser.finish();
    return true;
}

void readLog(const std::string& fileName, std::string_view bytes, LogContents& contents) {
    LogParser parser(fileName, {[&](LogSession&& s) { contents.sessions.push_back(std::move(s)); },
                                [&](const Diagnostic& d) { contents.diagnostics.push_back(d); }});
    parser.feed(bytes);
    parser.finish();
}

std::string utf8(std::string_view latin1Text) {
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

std::string diagnosticLine(const Diagnostic& d) {
    // Appended piece by piece: g++ 12 at -O2 warns falsely (-Wrestrict)
    // about a chain of temporary strings here.
    std::string text = visibleText(d.file);
    if (d.line) {
        text += ':';
        text += std::to_string(d.line);
    }
    text += ": ";
    text += d.text;
    if (d.skipped && d.line) text += ", skipped";
    return text;
}

}  // namespace logbook
