// fernwartung-record: take a record of every setting of a controller,
// compare two records, or print one (or a comparison) as HTML.
#include "compare.h"
#include "html.h"
#include "record_file.h"
#include "take.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE =
    "Aufruf:\n"
    "  fernwartung-record take DATEI            Einstellungen des Geräts lesen und in DATEI schreiben\n"
    "                                           (Port, Telefonnummer und Pincode aus fernwartung.ini)\n"
    "  fernwartung-record compare ALT NEU       zwei Protokolle vergleichen (Exit 0 gleich, 1 verschieden)\n"
    "  fernwartung-record html PROTOKOLL [NEU]  ein Protokoll oder einen Vergleich als HTML ausgeben\n";

// Exit code 2 means wrong arguments; an empty word prints only the usage text, without the error
// line.
int usage(const std::string& wrong) {
    if (!wrong.empty()) std::cerr << "Fehler: \"" << wrong << "\" ist nicht erlaubt!\n\n";
    std::cerr << USAGE;
    return 2;
}

// Errors go to stderr behind the program name; on failure the record holds whatever parsing
// reached.
bool load(const std::string& path, record::SettingsRecord& r) {
    std::string error;
    if (record::loadRecord(path, r, error)) return true;
    std::cerr << "fernwartung-record: " << error << "\n";
    return false;
}

int compare(const std::string& beforePath, const std::string& afterPath) {
    record::SettingsRecord before, after;
    // An unreadable or malformed file gives 2, kept apart from 0 for equal and 1 for different
    // records.
    if (!load(beforePath, before) || !load(afterPath, after)) return 2;
    // Warnings go to stderr, so stdout holds only the difference lines.
    for (const std::string& w : record::comparisonWarnings(before, after)) std::cerr << w << "\n";
    const std::vector<record::Difference> diffs = record::differences(before, after);
    for (const record::Difference& d : diffs) std::cout << record::differenceLine(d) << "\n";
    return diffs.empty() ? 0 : 1;
}

int html(const std::vector<std::string>& paths) {
    std::vector<record::SettingsRecord> records(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        if (!load(paths[i], records[i])) return 2;
    // One path gives the record page, two give a comparison of the first against the second; main
    // passes no other count.
    std::cout << (records.size() == 1 ? record::recordHtml(records[0])
                                      : record::comparisonHtml(records[0], records[1]));
    // Flushing first makes a failed write show in the stream state, which then gives exit code 1.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is dropped, so args[0] is the command word.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage("");
    const std::string& command = args[0];
    // Help goes to stdout with exit code 0, unlike usage errors, which go to stderr with 2.
    if (command == "--help" || command == "-h") {
        std::cout << USAGE;
        return 0;
    }
    if (command == "take" && args.size() == 2) takeRecord(args[1]);
    if (command == "compare" && args.size() == 3) return compare(args[1], args[2]);
    if (command == "html" && (args.size() == 2 || args.size() == 3))
        return html(std::vector<std::string>(args.begin() + 1, args.end()));
    // A known command with the wrong number of arguments prints the usage without an error line;
    // an unknown word is named in the error.
    if (command == "take" || command == "compare" || command == "html") return usage("");
    return usage(command);
}
