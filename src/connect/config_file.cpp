// The configuration file reader.
#include "connect/config_file.h"

#include "connect/line_entry.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// A byte stream with text-mode line ends: CR LF reads as LF.
int textGetc(std::FILE* file) {
    int c = std::fgetc(file);
    if (c == '\r') {
        int next = std::fgetc(file);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, file);
    }
    return c;
}

// Takes a line end (LF or CR LF) that comes next; anything else stays unread.
void skipLineEnd(std::FILE* file) {
    const long at = std::ftell(file);
    const int c = textGetc(file);
    if (c != '\n' && c != EOF && at >= 0) std::fseek(file, at, SEEK_SET);
}

// Reads at most capacity-1 bytes, stopping after a line feed; false at end
// of file before any byte. The line is cut at a NUL byte (the rest of it is
// still consumed) and one trailing line feed is removed. A line that fills
// the field exactly still owns the line end right after it: otherwise that
// line end would be read as an empty next line, and every later line would
// land one field too far (what the program writes must read back).
bool readLine(std::FILE* file, int capacity, std::string& line) {
    line.clear();
    std::string raw;
    while (static_cast<int>(raw.size()) < capacity - 1) {
        int c = textGetc(file);
        if (c == EOF) break;
        raw += static_cast<char>(c);
        if (c == '\n') break;
    }
    if (raw.empty()) return false;
    if (static_cast<int>(raw.size()) == capacity - 1 && raw.back() != '\n') skipLineEnd(file);
    line = raw.substr(0, raw.find('\0'));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return true;
}

}  // namespace

ConfigRead readConfigFile(const std::string& path, StartupState& state) {
    // A FIFO or a device in its place is no settings file: as if missing,
    // rather than a start-up that hangs on a blank screen.
    std::FILE* file = openFileForReading(path);
    if (!file) return ConfigRead::Missing;
    ConnectionSettings& s = state.settings;
    readLine(file, PORT_TEXT_CAPACITY, s.portText);
    if (!s.phoneNumber.empty()) {
        std::string discarded;
        readLine(file, 169, discarded);
    } else {
        readLine(file, PHONE_CAPACITY, s.phoneNumber);
    }
    readLine(file, INIT_STRING_CAPACITY, s.modemInitString);
    state.portNumber = digitsValue(s.portText);
    state.pinCode = PIN_NOT_SET;
    if (readLine(file, PIN_TEXT_CAPACITY, s.pinText)) state.pinCode = digitsValue(s.pinText);
    return std::fclose(file) == 0 ? ConfigRead::Read : ConfigRead::CloseFailed;
}
