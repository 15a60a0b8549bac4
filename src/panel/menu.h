// selectMenu: the one widget behind every controller menu and every setting
// that is a choice among named values.
//
// A MenuSpec is a display text. Titled: "TITEL~TITLE_Item_Item^_Expert~Item_
// Item_Expert" (German items after the first "_", English after the next
// "~"). Title-less: it starts with "_" and the item is shown where the
// caller left the display. Items after "^" exist only in the expert mode.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint8_t MENU_ESC_ALLOWED = 0x01;
constexpr uint8_t MENU_IS_SETTING = 0x02;
constexpr uint8_t MENU_NAVIGATION = MENU_ESC_ALLOWED;                  // mode 1
constexpr uint8_t MENU_SETTING = MENU_ESC_ALLOWED | MENU_IS_SETTING;  // mode 3
constexpr uint8_t MENU_NONE = 255;  // nothing marked; the result of Esc

// Returns the chosen index, or 255 for Esc (also a hotkey's Esc); the main
// menu returns a pending hotkey's target.
uint8_t selectMenu(uint8_t initial, uint8_t marked, uint8_t mode, std::string_view spec);

// The items of a MenuSpec, all languages: item k of the display language is
// printItem(menuItems(spec), k).
std::string_view menuItems(std::string_view spec);

// The menus the widget knows by name: the hiding rules apply to them.
std::string_view mainMenuSpec();
std::string_view backwashMenuSpec();
std::string_view backwashSettingsSpec();
std::string_view systemMenuSpec();
std::string_view userModeSpec();
std::string_view connectorsSpec();
