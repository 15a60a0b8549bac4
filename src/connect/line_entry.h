// Line entry: the boxed one-line text entry and the character filter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Edits text in a box over the current screen. Capacity in bytes (at most
// 50), so capacity-1 characters can be typed at the end. True on Enter (and
// settingsEdited is set), false on Esc; text holds the field either way.
bool editLine(std::string& text, int16_t capacity, std::string_view utf8Prompt);

// The characters of source that belong to the set named by spec ("0-9",
// "0-9,!", "!#-Za-z\\"), in order, at most capacity-1 of them.
void filterChars(std::string_view source, std::string& destination, int capacity, std::string_view spec);

// Decimal value of the digits of text (filtered with "0-9", capacity 15); 0
// when there are none. Saturates below PIN_NOT_SET so that no typed number
// can stand for "no pin".
int16_t digitsValue(std::string_view text);
