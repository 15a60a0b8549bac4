// The centred message box: wait banners (flags 0) and fatal errors that end
// the program; the one saved-screen buffer beneath the box or banner.
#pragma once

#include "platform/screen.h"
#include "console/console.h"

#include <cstdint>
#include <string_view>

constexpr uint8_t BOX_FATAL = 0x10;       // ending line, wait, end the program
constexpr uint8_t BOX_CLOSE_PORT = 0x20;  // close the serial port after drawing
constexpr uint8_t BOX_ERROR = 0x40;       // red, "FEHLER" bar, warning beep
constexpr uint8_t BOX_NO_RESTART = 0x80;  // server mode: still wait for a key, exit 1

struct MessageBoxState {
    ScreenCells savedScreen{};  // what lies beneath the box or banner
    ConsoleCursor savedCursor{};
    bool screenSaved = false;   // a banner is up; savedScreen holds what is beneath
};
extern MessageBoxState messageBoxState;

// Text as written in the sources (UTF-8), lines separated by '\n'. Flags 0
// draw a banner and return; every other value in use ends the program.
void messageBox(std::string_view utf8Text, uint8_t flags);

// The whole screen into the saved-screen buffer.
void saveScreen();
// Puts the saved screen back and clears screenSaved.
void restoreScreen();
// Shows a banner that stays up while the caller works (screenSaved set).
void showWaitBanner(std::string_view utf8Text);
