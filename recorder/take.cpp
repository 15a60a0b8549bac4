// takeRecord: the connection of fernwartung.ini, then the settings of each
// branch in the order of the main menu, read only; nothing is ever written
// to the controller but the identification request every connection makes.
#include "take.h"

#include "connect/connection.h"
#include "link/packet.h"
#include "link/transactions.h"
#include "platform/platform.h"
#include "program/cycle.h"
#include "program/startup.h"
#include "record_file.h"
#include "session/session.h"
#include "settings/setting_table.h"

#include <cstdio>
#include <set>

namespace {

constexpr const char* PROGRAM = "fernwartung-record 1.5";
// Clock addresses from 8 to 58, except 12, are taken from the settings copy filled at
// identification, not read again: 8 to 11 from settingsBytes, 13 from the display settings, and 14
// onward from the switching times.
constexpr uint8_t CLOCK_FIRST_KEPT = 8;
constexpr uint8_t CLOCK_DISPLAY_SETTINGS = 13;
constexpr uint8_t CLOCK_PROGRAMS = 14;
// The bit in the display-settings byte that makes recordOf write "Experte" rather than "einfach".
constexpr uint8_t EXPERT_MODE = 0x04;

// The clock bytes the identification loaded into the settings copy.
bool inSettingsCopy(uint8_t address) { return address >= CLOCK_FIRST_KEPT && address <= 58 && address != 12; }

// Only valid where inSettingsCopy holds. Switching times run in rows of five, so address 25 gives
// offset 11, which is switchingTimes[2][1], and address 58 gives [8][4].
uint8_t fromSettingsCopy(uint8_t address) {
    if (address < 12) return settingsMemory.settingsBytes[address - CLOCK_FIRST_KEPT];
    if (address == CLOCK_DISPLAY_SETTINGS) return settingsMemory.displaySettings;
    const int offset = address - CLOCK_PROGRAMS;
    return settingsMemory.switchingTimes[static_cast<size_t>(offset / 5)][static_cast<size_t>(offset % 5)];
}

std::string twoDigits(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

// The year is printed as it stands; every other field is padded to two digits.
std::string timestamp(const LocalDateTime& t) {
    return std::to_string(t.year) + "-" + twoDigits(t.month) + "-" + twoDigits(t.day) + " " + twoDigits(t.hour) + ":" +
           twoDigits(t.minute) + ":" + twoDigits(t.second);
}

// Tenths are truncated, not rounded: 12345 ms prints as "12.3 s".
std::string seconds(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u s", ms / 1000, ms % 1000 / 100);
    return text;
}

// Reads what the branches read, branch by branch, each register and clock
// byte once; the progress line counts the settings of the branch.
SettingsRaw readSettings() {
    SettingsRaw raw;
    const uint8_t model = deviceIdentity.deviceModel;
    const uint8_t firmware = deviceIdentity.firmwareVersion;
    // Branches share registers and clock bytes, so checking the raw maps first means each one
    // crosses the line once; a later branch's count can finish without any new request.
    for (const std::string& branch : settingBranches()) {
        const std::vector<SettingSource> sources = settingSources(branch, model, firmware);
        size_t done = 0;
        for (const SettingSource& source : sources) {
            for (uint8_t reg : source.registers)
                if (!raw.registers.count(reg)) raw.registers[reg] = readRegister(reg);
            for (uint8_t address : source.clockBytes)
                if (!raw.clock.count(address))
                    raw.clock[address] = inSettingsCopy(address) ? fromSettingsCopy(address) : readClock(address);
            // "\r" redraws the same terminal line, and the trailing spaces clear any longer text
            // left from an earlier branch.
            printPlain("\r" + branch + ": " + std::to_string(++done) + " von " + std::to_string(sources.size()) +
                       " Einstellungen   ");
        }
    }
    // Ends the progress line before any later output.
    printPlain("\n");
    return raw;
}

record::SettingsRecord recordOf(const SettingsRaw& raw) {
    record::SettingsRecord r;
    r.model = deviceIdentity.deviceModel;
    r.firmware = deviceIdentity.firmwareVersion;
    r.userMode = (settingsMemory.displaySettings & EXPERT_MODE) ? "Experte" : "einfach";
    r.takenAt = timestamp(localNow());
    r.program = PROGRAM;
    for (const SettingLine& line : renderSettings(raw, deviceIdentity.deviceModel, deviceIdentity.firmwareVersion)) {
        r.settings.push_back({line.branch, line.path, line.value});
        // The device name comes from the rendered settings; it stays empty if no line has this
        // path.
        if (line.path == "System > Fernalarmierung > Gerätename") r.deviceName = line.value;
    }
    r.registers = raw.registers;
    r.clock = raw.clock;
    return r;
}

}  // namespace

void takeRecord(const std::string& path) {
    openPortWithoutScreen();
    const uint32_t start = timeMs();
    connectAndIdentify();
    const SettingsRaw raw = readSettings();
    // Counts every request sent, retries included.
    const uint32_t exchanges = linkStats.Pakete + linkStats.Retrys;
    // From the standing connection: identification, settings memory, branches.
    const uint32_t reading = timeMs() - connectionTimes.connectStart;
    // This time starts before the connection and covers opening the port and connecting.
    const uint32_t took = timeMs() - start;
    const record::SettingsRecord r = recordOf(raw);
    // The file is written while the line is still up; its result is checked only after hanging up
    // and closing the port, so the controller is released either way.
    const FileReplace written = replaceFile(path, record::formatRecord(r));

    // As the exit question leaves the controller.
    if (linkState.modemLink) hangUpModem();
    closePort(session.portHandle);
    session.portHandle = NO_PORT;

    // Stops with exit code 1 before the summary, which is printed only after a successful write.
    if (written != FileReplace::Replaced) {
        reportHeadless("FEHLER: kann " + path + " nicht schreiben");
        endProgram(1);
    }
    printPlain(std::to_string(r.settings.size()) + " Einstellungen von " + r.deviceName + " (" +
               record::modelName(r.model) + ", Firmware " + std::to_string(r.firmware) + ") in " + path + ": " +
               std::to_string(exchanges) + " Abfragen in " + seconds(reading) + " (mit Verbindungsaufbau " +
               seconds(took) + ")\n");
    endProgram(0);
}
