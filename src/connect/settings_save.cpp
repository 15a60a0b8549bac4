// Saving fernwartung.ini. The new content goes to a file beside the old one
// and is renamed over it only when it is complete, so that a full disk or a
// killed program never leaves a truncated file behind.
#include "connect/settings_save.h"

#include "connect/startup.h"
#include "terminal/message_box.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
bool writeLine(std::FILE* file, const std::string& line) {
    return std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fputc('\n', file) != EOF;
}
}  // namespace

void saveTypedSettings() {
    showWaitBanner("eingegebene Daten werden gesichert");
    const std::string& path = startup.configPath;
    const std::string temporary = path + ".tmp";
    // A file that cannot be created is no error: nothing is saved.
    if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
        const ConnectionSettings& s = startup.settings;
        bool written = writeLine(file, s.portText) && writeLine(file, s.phoneNumber) &&
                       writeLine(file, s.modemInitString) && writeLine(file, s.pinText);
        written = written && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::remove(temporary.c_str());
            messageBox("kann Fernwartung.ini nicht schliessen", BOX_FATAL | BOX_ERROR);
        }
    }
    startup.settingsEdited = false;
    restoreScreen();
}
