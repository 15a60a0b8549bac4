// The HTML report: per device a chart of bath and collector temperature over
// its calls, alarms marked, and the table of its sessions. Self-contained:
// inline styles and SVG, no scripts, nothing fetched.
#include "neutralize.h"
#include "pass_values.h"
#include "reports.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace logbook {
namespace {

// Chart size in SVG pixels; MARGIN is kept free on every side, so the plot area spans x 40 to 680
// and y 40 to 200.
constexpr int WIDTH = 720, HEIGHT = 240, MARGIN = 40;

// Rounds to the given number of decimals, e.g. fixed(21.46) gives "21.5" and fixed(21.46, 0) gives
// "21"; a text longer than the 32-byte buffer is cut short by snprintf.
std::string fixed(double v, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// An absent reading becomes an empty table cell rather than a number.
std::string temperature(const std::optional<double>& v) { return v ? fixed(*v) : std::string(); }

// One point per session in the given order, evenly spaced on x; y is scaled to the lowest and
// highest temperature found in either series.
std::string chart(const std::vector<const SessionSummary*>& sessions) {
    std::vector<SessionValues> values;
    double low = 0, high = 0;
    bool any = false;
    for (const SessionSummary* s : sessions) {
        values.push_back(s->values);
        for (const auto& t : {values.back().bath, values.back().collector}) {
            if (!t) continue;
            // The first reading found sets both bounds; later ones only widen them.
            low = any ? std::min(low, *t) : *t;
            high = any ? std::max(high, *t) : *t;
            any = true;
        }
    }
    // With no reading at all there is no range to scale to, so a note replaces the chart.
    if (!any) return "<p>Keine Temperaturen.</p>\n";
    // A range under one degree is widened by half a degree each way so y never divides by zero,
    // e.g. all readings 40.0 give 39.5 to 40.5.
    if (high - low < 1) {
        low -= 0.5;
        high += 0.5;
    }
    const size_t n = values.size();
    // A single session sits in the middle at x 360; otherwise i runs from 40 to 680, e.g. n = 3
    // and i = 1 give 40 + 640 / 2 = 360.
    auto x = [&](size_t i) { return MARGIN + (n == 1 ? (WIDTH - 2 * MARGIN) / 2.0 : i * (WIDTH - 2.0 * MARGIN) / (n - 1)); };
    // SVG y grows downwards, so low maps to 200 and high to 40.
    auto y = [&](double t) { return HEIGHT - MARGIN - (t - low) * (HEIGHT - 2.0 * MARGIN) / (high - low); };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(WIDTH) + "\" height=\"" +
                      std::to_string(HEIGHT) + "\" role=\"img\" aria-label=\"Temperaturen\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#fff\" stroke=\"#ccc\"/>\n";
    // Labels for the top and bottom of the range, placed at the heights they stand for.
    svg += "<text x=\"4\" y=\"" + fixed(y(high), 0) + "\" class=\"axis\">" + fixed(high) + " °C</text>\n";
    svg += "<text x=\"4\" y=\"" + fixed(y(low), 0) + "\" class=\"axis\">" + fixed(low) + " °C</text>\n";
    struct Series {
        const char* name;
        const char* colour;
        // A pointer to member lets one loop draw both series from the same values.
        std::optional<double> SessionValues::*value;
    };
    for (const Series& series : {Series{"bath", "#1f5fbf", &SessionValues::bath},
                                 Series{"collector", "#d9822b", &SessionValues::collector}}) {
        std::string points;
        for (size_t i = 0; i < n; ++i) {
            const auto& t = values[i].*series.value;
            // A session without this reading adds no point, so the line joins its neighbours
            // straight across the gap.
            if (t) points += fixed(x(i)) + "," + fixed(y(*t)) + " ";
        }
        svg += std::string("<polyline class=\"") + series.name + "\" fill=\"none\" stroke=\"" + series.colour +
               "\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
    }
    for (size_t i = 0; i < n; ++i) {
        if (!values[i].alarm) continue;
        // Alarm dots sit in the top margin at y 20, above the plot, with the session's date and
        // time as an escaped tooltip.
        svg += "<circle class=\"alarm\" cx=\"" + fixed(x(i)) + "\" cy=\"" + fixed(MARGIN / 2.0) +
               "\" r=\"5\" fill=\"#c00\"><title>Alarm " + htmlText(dateText(*sessions[i]) + " " + timeText(*sessions[i])) +
               "</title></circle>\n";
    }
    svg += "<text x=\"" + std::to_string(WIDTH - 220) + "\" y=\"" + std::to_string(HEIGHT - 8) +
           "\" class=\"axis\"><tspan fill=\"#1f5fbf\">■ Bad</tspan>  <tspan fill=\"#d9822b\">■ Kollektor</tspan>  "
           "<tspan fill=\"#c00\">● Alarm</tspan></text>\n";
    return svg + "</svg>\n";
}

// Row by row: a device with years of calls makes a long table.
void table(std::ostream& page, const std::vector<const SessionSummary*>& sessions) {
    page << "<table>\n<thead><tr><th>Datum</th><th>Zeit</th><th>Durchläufe</th><th>Bad °C</th>"
                      "<th>Kollektor °C</th><th>Alarm</th><th>Ende</th></tr></thead>\n<tbody>\n";
    for (const SessionSummary* s : sessions) {
        const SessionValues& v = s->values;
        // The alarm class on the row picks up the red background from the page's style block.
        page << std::string("<tr") + (v.alarm ? " class=\"alarm\"" : "") + "><td>" + dateText(*s) + "</td><td>" +
               timeText(*s) + "</td><td>" + std::to_string(v.passes) + "</td><td>" + temperature(v.bath) +
               "</td><td>" + temperature(v.collector) + "</td><td>" + (v.alarm ? "ja" : "nein") + "</td><td>" +
               (s->closed ? "normal" : "abgebrochen") + "</td></tr>\n";
    }
    page << "</tbody>\n</table>\n";
}

}  // namespace

void writeHtml(std::ostream& page, const std::vector<SessionSummary>& sessions) {
    // Devices in the order they first called.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const SessionSummary*>> byDevice;
    for (const SessionSummary& s : sessions) {
        // Checked before operator[], which would insert the key and hide that this is the device's
        // first session.
        if (!byDevice.count(s.device)) order.push_back(s.device);
        byDevice[s.device].push_back(&s);
    }
    // The page head is held back and written together with the first section, or at the end when
    // there are no devices.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Fernwartung: Anrufe</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em 2em;color:#222}\n"
        "table{border-collapse:collapse;margin:0.5em 0 2em}\n"
        "th,td{border:1px solid #ccc;padding:2px 8px;text-align:right}\n"
        "tr.alarm td{background:#fdd}\n.axis{font-size:11px;fill:#555}\n"
        "</style>\n</head>\n<body>\n<h1>Fernwartung: Anrufe</h1>\n";
    if (sessions.empty()) out += "<p>Keine Anrufe.</p>\n";
    for (const std::string& device : order) {
        const auto& list = byDevice[device];
        // Device names are Latin-1 as logged, so they are converted to UTF-8 before escaping; an
        // empty name gets a placeholder heading.
        out += "<section>\n<h2>" + htmlText(utf8(device.empty() ? std::string("(ohne Namen)") : device)) + "</h2>\n";
        page << out << chart(list);
        table(page, list);
        page << "</section>\n";
        // Cleared so the head is written only once; the final write then adds just the closing
        // tags.
        out.clear();
    }
    page << out << "</body>\n</html>\n";
}

}  // namespace logbook
