// The controller's five keys on the PC keyboard, the hotkeys that jump to a
// main-menu branch from anywhere, and the short notices that wait for a key.
#pragma once

#include <cstdint>
#include <string_view>

using KeyCode = uint8_t;
constexpr KeyCode KEY_NONE = 0;  // no key, or only an up/down step
constexpr KeyCode KEY_ESC = 1;
constexpr KeyCode KEY_ENTER = 2;
constexpr KeyCode KEY_INFO = 3;
constexpr KeyCode KEY_TIMEOUT = 4;  // made by the menu widget, never by a key

// Main-menu indices the hotkeys aim at.
constexpr uint8_t HOTKEY_FILTER = 0;
constexpr uint8_t HOTKEY_BACKWASH = 1;
constexpr uint8_t HOTKEY_HEATING = 2;
constexpr uint8_t HOTKEY_SOLAR = 3;
constexpr uint8_t HOTKEY_LEVEL = 4;
constexpr uint8_t HOTKEY_SYSTEM = 5;
constexpr uint8_t HOTKEY_EXIT = 6;

// Never blocks. While a hotkey is pending every call answers Esc.
KeyCode readKey();
// Shows the prompt (a display text, may be empty) and waits up to 5 s for a
// key; KEY_NONE when none came.
KeyCode waitKey(std::string_view prompt);
