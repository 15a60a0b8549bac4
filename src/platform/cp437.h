// Code page 437, the console's character set, and its translation to and
// from UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 encoding of one code page 437 byte (control bytes map to their
// graphic glyphs, 0 to a space).
const char* cp437ToUtf8(uint8_t ch);
// Code page 437 bytes to UTF-8.
std::string cp437ToUtf8(std::string_view bytes);
// UTF-8 text (as written in the sources) to code page 437 bytes; characters
// the code page lacks become '?'. ASCII passes unchanged; the glyphs of the
// control bytes (↑ ↓ ☺ ...) become those bytes.
std::string oem(std::string_view utf8);
