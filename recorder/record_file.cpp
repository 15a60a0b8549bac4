// Writing and reading the record file.
#include "record_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace record {
namespace {

// Must be the exact first line of a record; parseRecord rejects a file whose first line differs.
constexpr const char* TITLE = "Fernwartung Einstellungsprotokoll";
constexpr const char* RAW_SECTION = "Rohwerte";
constexpr const char* REGISTER = "Register ";
constexpr const char* CLOCK = "Uhrenchip ";

// hex(0x1A, 4) gives "0x001A": digits sets the zero-padded width and letters are upper case, which
// number() reads as well as lower case.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Three zero-padded decimal digits: 7 gives "007", which number() reads back as decimal 7.
std::string address(unsigned a) {
    char text[8];
    std::snprintf(text, sizeof text, "%03u", a);
    return text;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// "key: value" (or "key:" for an empty value); false when there is no ':'.
bool splitLine(const std::string& line, std::string& key, std::string& value) {
    // The key ends at the first colon, so a key cannot contain one while a value can.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    // The colon must end the line or be followed by a space: "a:b" is rejected, "a:" gives an
    // empty value, matching what formatRecord writes.
    if (colon + 1 < line.size() && line[colon + 1] != ' ') return false;
    key = line.substr(0, colon);
    // The value starts after ": "; for "a:" colon + 2 exceeds the size, so the value is empty.
    value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    return true;
}

// A whole number of at most max in decimal, or in hex after "0x".
bool number(const std::string& text, unsigned max, unsigned& out) {
    if (text.empty()) return false;
    // Only a lower-case "0x" prefix counts; "0X1A" fails on the X.
    const bool isHex = startsWith(text, "0x");
    const size_t from = isHex ? 2 : 0;
    // A bare "0x" has no digits and is rejected.
    if (from >= text.size()) return false;
    unsigned long v = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (isHex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (isHex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return false;
        v = v * (isHex ? 16 : 10) + static_cast<unsigned>(d);
        // Checked after each digit, so v stays at most max * 16 + 15 and cannot overflow:
        // "0x10000" with max 0xFFFF fails on its last digit.
        if (v > max) return false;
    }
    out = static_cast<unsigned>(v);
    return true;
}

}  // namespace

// Names for model numbers 4 to 6; any other number gets an empty name and is shown as the number
// alone.
std::string modelName(int model) {
    switch (model) {
        case 4: return "VELMORA";
        case 5: return "KRT04VEL";
        case 6: return "KRT03VEL";
        default: return "";
    }
}

std::string formatRecord(const SettingsRecord& r) {
    std::string out;
    auto line = [&](const std::string& key, const std::string& value) {
        // An empty value is written as "key:" with no space, the form splitLine reads back as an
        // empty value.
        out += key + ":" + (value.empty() ? "" : " " + value) + "\n";
    };
    out += std::string(TITLE) + "\n";
    line("Gerätename", r.deviceName);
    const std::string name = modelName(r.model);
    line("Modell", std::to_string(r.model) + (name.empty() ? "" : " " + name));
    line("Firmware", std::to_string(r.firmware));
    line("Bedienmodus", r.userMode);
    line("Aufgenommen", r.takenAt);
    line("Programm", r.program);
    std::string branch;
    for (const Setting& s : r.settings) {
        // A section header is written whenever the branch changes, so parseRecord can give each
        // setting back its branch.
        if (s.branch != branch) {
            branch = s.branch;
            out += "\n[" + branch + "]\n";
        }
        line(s.path, s.value);
    }
    // The raw values come last; parseRecord reads every line after this header as a raw value
    // until another section starts.
    out += std::string("\n[") + RAW_SECTION + "]\n";
    for (const auto& [reg, value] : r.registers) line(REGISTER + address(reg), hex(value, 4));
    for (const auto& [a, value] : r.clock) line(CLOCK + address(a), hex(value, 2));
    return out;
}

bool parseRecord(const std::string& text, SettingsRecord& r, std::string& error) {
    // r is reset first, so on failure it holds only what was parsed before the bad line.
    r = SettingsRecord{};
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "Zeile " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    if (!std::getline(in, line) || line != TITLE) {
        lineNumber = 1;
        return fail("kein Einstellungsprotokoll");
    }
    lineNumber = 1;
    bool haveModel = false, haveFirmware = false, inRaw = false;
    std::string branch;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Blank lines, such as those formatRecord writes before each section, are skipped.
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            // Any bracketed line opens a section; only RAW_SECTION switches to raw values, and any
            // later section switches back.
            branch = line.substr(1, line.size() - 2);
            inRaw = branch == RAW_SECTION;
            continue;
        }
        std::string key, value;
        if (!splitLine(line, key, value)) return fail("Doppelpunkt fehlt");
        if (inRaw) {
            unsigned a = 0, v = 0;
            // Register addresses 0 to 255 take 16-bit values and clock addresses 0 to 255 take
            // 8-bit values; a repeated address keeps the last value read.
            if (startsWith(key, REGISTER) && number(key.substr(std::string(REGISTER).size()), 255, a) &&
                number(value, 0xFFFF, v)) {
                r.registers[static_cast<uint8_t>(a)] = static_cast<uint16_t>(v);
            } else if (startsWith(key, CLOCK) && number(key.substr(std::string(CLOCK).size()), 255, a) &&
                       number(value, 0xFF, v)) {
                r.clock[static_cast<uint8_t>(a)] = static_cast<uint8_t>(v);
            } else {
                return fail("unbekannter Rohwert");
            }
        } else if (!branch.empty()) {
            // Inside a named section every key is a setting; duplicates are kept in order and
            // differences() pairs them by occurrence.
            r.settings.push_back({branch, key, value});
        } else if (key == "Gerätename") {
            r.deviceName = value;
        } else if (key == "Modell") {
            unsigned m = 0;
            // Only the text before the first space is read, so a model line with its name appended
            // still gives the number; it must be 0 to 7.
            if (!number(value.substr(0, value.find(' ')), 7, m)) return fail("Modell ist keine Zahl 0 bis 7");
            r.model = static_cast<int>(m);
            haveModel = true;
        } else if (key == "Firmware") {
            unsigned f = 0;
            // Firmware must be a whole number from 0 to 31, in decimal or after "0x".
            if (!number(value, 31, f)) return fail("Firmware ist keine Zahl 0 bis 31");
            r.firmware = static_cast<int>(f);
            haveFirmware = true;
        } else if (key == "Bedienmodus") {
            r.userMode = value;
        } else if (key == "Aufgenommen") {
            r.takenAt = value;
        } else if (key == "Programm") {
            r.program = value;
        } else {
            return fail("unbekannte Angabe \"" + key + "\"");
        }
    }
    // Checked at end of input, so the error names the last line read.
    if (!haveModel || !haveFirmware) return fail("Modell oder Firmware fehlt");
    return true;
}

bool loadRecord(const std::string& path, SettingsRecord& r, std::string& error) {
    // Read in binary, so the bytes reach parseRecord exactly as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "kann " + path + " nicht lesen";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (parseRecord(text, r, error)) return true;
    // Parse errors are prefixed with the path, giving for example "DATEI: Zeile 3: Doppelpunkt
    // fehlt".
    error = path + ": " + error;
    return false;
}

}  // namespace record
