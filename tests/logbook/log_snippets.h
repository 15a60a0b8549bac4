// Log text as the terminal writes it, for the reader's tests.
#pragma once

#include <string>
#include <vector>

namespace snippets {

inline std::string header(const std::string& device, const std::string& time, const std::string& date) {
    return "******************** " + device + " " + time + "  " + date + " ******************\r\n";
}

// The two lines of one pass (the seven panes at 20-character steps, 16
// characters each; lines of 139 and 138 characters) and its empty line.
inline std::string record(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    std::string a(139, ' '), b(138, ' ');
    for (size_t k = 0; k < 7; ++k) {
        a.replace(20 * k, 16, (first[k] + std::string(16, ' ')).substr(0, 16));
        b.replace(20 * k, 16, (second[k] + std::string(16, ' ')).substr(0, 16));
    }
    return a + "\r\n" + b + "\r\n\r\n";
}

inline const std::string CLOSE = "\r\n\r\n";

// A VELMORA pass in Latin-1: filter running, bath 26.5, collector 42.0.
inline std::string velmoraPass(const std::string& bath = "26.5", const std::string& collector = "42.0",
                               const std::string& filter = "Ein: bis 12:00") {
    return record({"FILTER  strom2.1A", "R\xDC" "CKSP Tag+BetrH", "HEIZ soll=26.0\xB0" "C", "SOLAR max=30.0\xB0" "C",
                   "Bad=" + bath + "\xB0  Dif= ", "NIV             ", "VEL v2.0  Auto  "},
                  {filter, "in 07:20 FiltMin", "Aus: Bad=26.5\xB0" "C", "Aus: Bad=26.5\xB0" "C",
                   "Kol=" + collector + "\xB0  15.5\xB0", "W               ", "07:05:00  UA=Aus"});
}

}  // namespace snippets
