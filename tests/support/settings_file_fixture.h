// fernwartung.ini in the test's working directory, saved by the program's
// own save of the four fields as after a typed entry.
#pragma once

#include "connect/settings_save.h"
#include "session/startup_state.h"
#include "support/connection_fixture.h"

#include <string>

class SettingsFileFixture : public ConnectionTest {
protected:
    std::string iniPath() const { return directory + "/fernwartung.ini"; }

    void save(const ConnectionSettings& settings) {
        startup.configPath = iniPath();
        startup.settings = settings;
        saveTypedSettings();
    }
};
