// The session turned into what a command may safely be given.
#include "alarm_session.h"

#include "neutralize.h"
#include "pass_values.h"
#include "reports.h"

#include <array>
#include <cstdio>

namespace logbook {
namespace {

// Log text for an environment variable: as in a CSV field (control bytes
// visible, a formula start defused), without the CSV quotes.
std::string environmentText(const std::string& latin1Text) {
    // csvField wraps a field in quotes and doubles any quote inside it, and this undoes both. For
    // example, "a""b" becomes a"b: at i=2 the first quote of the pair is kept and i skips the
    // second. The loop stops before the closing quote because it requires i + 1 < size.
    std::string field = csvField(utf8(latin1Text));
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        std::string unquoted;
        for (size_t i = 1; i + 1 < field.size(); ++i) {
            unquoted += field[i];
            if (field[i] == '"' && field[i + 1] == '"') ++i;
        }
        field = unquoted;
    }
    return field;
}

// Only trailing spaces are dropped; leading spaces and other whitespace stay.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// Later passes overwrite earlier pointers, so each pane keeps its last alarm pass. The pointers
// point into session.passes and are used only while the session lives.
std::vector<std::string> alarmLines(const LogSession& session) {
    // Per pane its two lines from the last pass that showed the alarm
    // there: the second line often finishes the first's message.
    std::array<const std::array<std::string, 2>*, PANES> latest{};
    for (const LogPass& pass : session.passes)
        for (int k = 0; k < PANES; ++k)
            if (showsAlarm(pass.panes[k][0]) || showsAlarm(pass.panes[k][1])) latest[k] = &pass.panes[k];
    // Lines come out in pane order, not in the order the alarms appeared. A pane gives zero to two
    // lines, because lines that are empty after trimming are left out.
    std::vector<std::string> lines;
    for (const auto* pane : latest) {
        if (!pane) continue;
        for (const std::string& line : *pane) {
            const std::string text = trimmed(environmentText(line));
            if (!text.empty()) lines.push_back(text);
        }
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> alarmEnvironment(const LogSession& session) {
    std::string alarms;
    // The lines are joined by LF with no trailing one, so the value is empty when no pane shows an
    // alarm.
    for (const std::string& line : alarmLines(session)) alarms += (alarms.empty() ? "" : "\n") + line;
    return {
        {"FERNWARTUNG_DEVICE", environmentText(session.device)},
        {"FERNWARTUNG_DATE", dateText(session)},
        {"FERNWARTUNG_TIME", timeText(session)},
        {"FERNWARTUNG_ALARMS", alarms},
        {"FERNWARTUNG_PASSES", std::to_string(session.passes.size())},
        {"FERNWARTUNG_END", session.closed ? "closed" : "cut off"},
        {"FERNWARTUNG_LOG", session.file},
        {"FERNWARTUNG_LINE", std::to_string(session.line)},
    };
}

std::string sessionText(const LogSession& session) {
    char stamp[32];
    // year % 100 keeps two digits: hour 9, minute 5, second 3 on 7 March 2024 gives " 09:05:03
    // 07.03.24".
    std::snprintf(stamp, sizeof stamp, " %02d:%02d:%02d  %02d.%02d.%02d", session.hour, session.minute,
                  session.second, session.day, session.month, session.year % 100);
    std::string text = visibleText(utf8("******************** " + session.device + stamp + " ******************"));
    text += '\n';
    for (const LogPass& pass : session.passes) {
        for (int j = 0; j < 2; ++j) {
            std::string line(static_cast<size_t>(PANE_STRIDE * (PANES - 1) + PANE_WIDTH + 3 - j), ' ');
            for (int k = 0; k < PANES; ++k)
                line.replace(static_cast<size_t>(PANE_STRIDE * k), PANE_WIDTH,
                             (pass.panes[k][j] + std::string(PANE_WIDTH, ' ')).substr(0, PANE_WIDTH));
            text += visibleText(utf8(line));
            text += '\n';
        }
        text += '\n';
    }
    // Only a closed session ends with the two extra blank lines; a cut-off one stops after its
    // last pass.
    if (session.closed) text += "\n\n";
    return text;
}

}  // namespace logbook
