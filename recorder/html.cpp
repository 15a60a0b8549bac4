// The HTML pages of a record and of a comparison.
#include "html.h"

#include "compare.h"
#include "neutralize.h"

namespace record {
namespace {

constexpr const char* STYLE =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.1em;margin-top:1.5em;border-bottom:1px solid #999}"
    "table{border-collapse:collapse;width:100%}td,th{text-align:left;padding:2px 8px;vertical-align:top}"
    "tr:nth-child(even){background:#f2f2f2}.head td:first-child{width:12em}.warn{color:#a00;font-weight:bold}"
    "@media print{body{margin:0}}";

// The title is escaped both for the title element and for the heading; body is inserted as it is,
// so callers pass markup they have already escaped.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + logbook::htmlText(title) +
           "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n<h1>" + logbook::htmlText(title) + "</h1>\n" + body +
           "</body>\n</html>\n";
}

// Both cells go through htmlText, so header fields and setting values reach the page only as text.
std::string row(const std::string& a, const std::string& b) {
    return "<tr><td>" + logbook::htmlText(a) + "</td><td>" + logbook::htmlText(b) + "</td></tr>\n";
}

// Shows the same header fields, in the same order and with the same model text, as the record
// file.
std::string header(const SettingsRecord& r) {
    const std::string name = modelName(r.model);
    return "<table class=\"head\">\n" + row("Gerätename", r.deviceName) +
           row("Modell", std::to_string(r.model) + (name.empty() ? "" : " " + name)) +
           row("Firmware", std::to_string(r.firmware)) + row("Bedienmodus", r.userMode) +
           row("Aufgenommen", r.takenAt) + row("Programm", r.program) + "</table>\n";
}

// The path without its first level, which the heading already names.
std::string withinBranch(const std::string& path, const std::string& branch) {
    // "Filter > Filterzeiten > P2" with branch "Filter" gives "Filterzeiten > P2"; a path without
    // that prefix is returned unchanged.
    const std::string prefix = branch + " > ";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

}  // namespace

std::string recordHtml(const SettingsRecord& r) {
    std::string body = header(r);
    std::string branch;
    bool open = false;
    for (const Setting& s : r.settings) {
        // A new heading and table start whenever the branch differs from the previous setting's,
        // so settings are grouped only as far as the record keeps them adjacent.
        if (s.branch != branch) {
            if (open) body += "</table>\n";
            branch = s.branch;
            body += "<h2>" + logbook::htmlText(branch) + "</h2>\n<table>\n";
            open = true;
        }
        // Only a path that begins with the current branch name has that name stripped.
        body += row(withinBranch(s.path, s.path.rfind(branch, 0) == 0 ? branch : ""), s.value);
    }
    // open is false only when there are no settings; otherwise the last branch's table is closed
    // here.
    if (open) body += "</table>\n";
    return page("Einstellungen " + r.deviceName, body);
}

std::string comparisonHtml(const SettingsRecord& before, const SettingsRecord& after) {
    std::string body;
    // Model and firmware warnings come first, above both headers.
    for (const std::string& w : comparisonWarnings(before, after)) body += "<p class=\"warn\">" + logbook::htmlText(w) + "</p>\n";
    body += "<h2>Vorher</h2>\n" + header(before) + "<h2>Nachher</h2>\n" + header(after);
    const std::vector<Difference> diffs = differences(before, after);
    // The heading carries the count, so an unchanged comparison reads 0 and adds the sentence
    // below instead of a table.
    body += "<h2>Geänderte Einstellungen: " + std::to_string(diffs.size()) + "</h2>\n";
    if (diffs.empty()) {
        body += "<p>Keine Einstellung ist verschieden.</p>\n";
    } else {
        body += "<table>\n<tr><th>Einstellung</th><th>vorher</th><th>nachher</th></tr>\n";
        for (const Difference& d : diffs)
            body += "<tr><td>" + logbook::htmlText(d.path) + "</td><td>" + logbook::htmlText(d.before) + "</td><td>" + logbook::htmlText(d.after) +
                    "</td></tr>\n";
        body += "</table>\n";
    }
    return page("Einstellungsvergleich " + before.deviceName, body);
}

}  // namespace record
