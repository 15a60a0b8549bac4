// The settings copy of the clock-chip memory: loaded once per connection,
// stored back field by field under a wait banner.
#include "link/transactions.h"
#include "platform/state_reset.h"
#include "console/message_box.h"

SettingsMemory settingsMemory;

namespace {
ResetRegistration resetSettingsMemory([] { settingsMemory = SettingsMemory{}; });

constexpr uint8_t FIRST_SETTINGS_ADDRESS = 8;
constexpr uint8_t DISPLAY_SETTINGS_ADDRESS = 13;
constexpr uint8_t FIRST_SWITCHING_TIME_ADDRESS = 14;
constexpr uint8_t LAST_SETTINGS_ADDRESS = 58;
constexpr int RECORD_LENGTH = 5;
constexpr int RECORD_COUNT = 9;

uint8_t recordAddress(int record, int i) {
    return static_cast<uint8_t>(FIRST_SWITCHING_TIME_ADDRESS + RECORD_LENGTH * record + i);
}
}  // namespace

void loadSettings() {
    showWaitBanner("Einstellungen werden gelesen\n      bitte warten ...");
    for (int address = FIRST_SETTINGS_ADDRESS; address <= LAST_SETTINGS_ADDRESS; ++address) {
        const uint8_t value = readClock(static_cast<uint8_t>(address));
        if (address < FIRST_SETTINGS_ADDRESS + 4) {
            settingsMemory.settingsBytes[address - FIRST_SETTINGS_ADDRESS] = value;
        } else if (address == DISPLAY_SETTINGS_ADDRESS) {
            settingsMemory.displaySettings = value;
        } else if (address >= FIRST_SWITCHING_TIME_ADDRESS) {
            const int offset = address - FIRST_SWITCHING_TIME_ADDRESS;
            settingsMemory.switchingTimes[offset / RECORD_LENGTH][offset % RECORD_LENGTH] = value;
        }
        // Address 12 is unused: read with the rest, not kept.
    }
    restoreScreen();
}

// A link recovery in the middle of a save reloads the copy from the
// controller, which then still holds the old values of the bytes not yet
// written. So a save writes from its own snapshot of what the user stored,
// and puts that back into the copy once the controller holds it.
void saveSettings() {
    const auto bytes = settingsMemory.settingsBytes;
    const uint8_t displaySettings = settingsMemory.displaySettings;
    showWaitBanner("Einstellungen werden gesichert\n       bitte warten ...");
    for (int i = 0; i < 4; ++i) writeClock(static_cast<uint8_t>(FIRST_SETTINGS_ADDRESS + i), bytes[i]);
    writeClock(DISPLAY_SETTINGS_ADDRESS, displaySettings);
    settingsMemory.settingsBytes = bytes;
    settingsMemory.displaySettings = displaySettings;
    restoreScreen();
}

void saveSwitchingTime(int record) {
    // Only nine records exist; anything else would write over other memory.
    if (record < 0 || record >= RECORD_COUNT) return;
    const auto stored = settingsMemory.switchingTimes[record];
    showWaitBanner("Schaltzeit wird gesichert\n     bitte warten ...");
    for (int i = 0; i < RECORD_LENGTH; ++i) writeClock(recordAddress(record, i), stored[i]);
    settingsMemory.switchingTimes[record] = stored;
    restoreScreen();
}
