// Saving fernwartung.ini. The platform replaces the file completely or not
// at all and keeps it as the user made it (links, permissions).
#include "connect/settings_save.h"

#include "session/startup_state.h"
#include "platform/platform.h"
#include "console/message_box.h"

#include <string>

void saveTypedSettings() {
    showWaitBanner("eingegebene Daten werden gesichert");
    const ConnectionSettings& s = startup.settings;
    const std::string content = s.portText + "\n" + s.phoneNumber + "\n" + s.modemInitString + "\n" + s.pinText + "\n";
    // A file that cannot be created is no error: nothing is saved.
    if (replaceFile(startup.configPath, content) == FileReplace::Failed)
        messageBox("kann Fernwartung.ini nicht schliessen", BOX_FATAL | BOX_ERROR);
    startup.settingsEdited = false;
    restoreScreen();
}
