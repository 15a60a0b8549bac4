// Saving the connection settings the user typed in to fernwartung.ini.
#pragma once

// Writes the four settings in use and clears settingsEdited. The old file is
// replaced only by a completely written new one.
void saveTypedSettings();
