// The settings record as a file: a header, one line per setting grouped by
// branch, then the raw registers and clock bytes the settings came from.
// UTF-8 text with LF line ends in a fixed order, so that two records can be
// compared line by line, by this program or by diff. Reading and writing
// need nothing of the terminal, so the simulator loads records with it too.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace record {

struct Setting {
    std::string branch;
    std::string path;   // menu path, " > " between the levels
    std::string value;  // as the controller's menu shows it
};

struct SettingsRecord {
    std::string deviceName;
    int model = 0;  // 4 VELMORA, 5 KRT04VEL, 6 KRT03VEL
    int firmware = 0;
    std::string userMode;  // "einfach" or "Experte"
    std::string takenAt;   // local time, "YYYY-MM-DD hh:mm:ss"
    std::string program;   // the program and version that took it
    std::vector<Setting> settings;
    std::map<uint8_t, uint16_t> registers;
    std::map<uint8_t, uint8_t> clock;  // clock-chip memory bytes
};

// "VELMORA", "KRT04VEL", "KRT03VEL", or "" for an unknown model.
std::string modelName(int model);

std::string formatRecord(const SettingsRecord& record);
// False with a message naming the line when the text is not a complete
// record.
bool parseRecord(const std::string& text, SettingsRecord& record, std::string& error);
// Reads and parses a file; false with a message when it cannot.
bool loadRecord(const std::string& path, SettingsRecord& record, std::string& error);

}  // namespace record
