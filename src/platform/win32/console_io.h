// What the Windows backend's units share about the console: the handles of
// standard input and output, whether they are a console at all, text
// conversion for the console's wide-character calls, and putting the console
// back as the user had it on every way out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win32 {

// Standard output is a console window (not a file, pipe or nothing).
// False also after runWithoutScreen: the grid is then never shown.
bool outputIsConsole();
bool withoutScreen();
// Standard input is a console's keyboard.
bool inputIsConsole();

// Code page 437 byte as the UTF-16 character the console shows for it.
wchar_t cp437ToWide(uint8_t ch);
// UTF-8 text as UTF-16 for the wide console and file calls.
std::wstring utf8ToWide(std::string_view utf8);

// Writes bytes to a handle completely; false on failure.
bool writeAll(void* handle, std::string_view bytes);

// The keyboard's console mode was changed; the restore puts it back.
void keyboardModeChanged(uint32_t originalMode);
// Puts the console back (the user's screen buffer, keyboard mode, title).
// Safe to call more than once and from the console's control handler.
void restoreConsole();

}  // namespace win32
