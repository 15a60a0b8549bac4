// The two shapes every branch menu takes: a sub-menu that starts on its first
// entry and reopens on the one last chosen, and a setting chosen from a list
// marked on its current value.
#pragma once

#include "link/command.h"
#include "panel/menu.h"

#include <cstdint>
#include <string_view>

// Runs action for each chosen entry until the menu yields 255, or until
// leave is set (by an action that must end the whole branch).
template <typename Action>
void runSubMenu(std::string_view menu, Action action, const bool& leave = false) {
    uint8_t entry = 0;
    while (!leave) {
        entry = selectMenu(entry, MENU_NONE, MENU_NAVIGATION, menu);
        if (entry == MENU_NONE) return;
        action(entry);
    }
}

// 255 when left without a choice.
inline uint8_t chooseSetting(uint8_t current, std::string_view list) {
    return selectMenu(current, current, MENU_SETTING, list);
}

// A choice list with the stored value marked; unless Esc, sends the command
// with the choice shifted into the field's place.
inline void chooseSetting(uint8_t stored, std::string_view list, uint8_t command, uint8_t shift) {
    const uint8_t choice = chooseSetting(stored, list);
    if (choice != MENU_NONE) sendCommand(command, static_cast<uint8_t>(choice << shift));
}
