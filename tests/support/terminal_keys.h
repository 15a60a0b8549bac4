// What a terminal sends for a key, turned into the key bytes the program
// reads, by the real keyboard's decoder.
#pragma once

#include "platform/posix/key_decoder.h"

#include <string>

namespace test {

// The bytes arrive at once and the terminal stays quiet after them.
inline std::string terminalKeys(const std::string& sent) {
    posix::KeyDecoder decoder;
    decoder.feed(sent, 0);
    decoder.expire(posix::KeyDecoder::ESC_GAP_MS);
    return decoder.takeKeys();
}

// xterm, tmux and the Linux console alike.
inline const std::string TERM_UP = "\x1b[A";
inline const std::string TERM_DOWN = "\x1b[B";
inline const std::string TERM_RIGHT = "\x1b[C";
inline const std::string TERM_LEFT = "\x1b[D";
inline const std::string TERM_PAGE_UP = "\x1b[5~";
inline const std::string TERM_PAGE_DOWN = "\x1b[6~";

}  // namespace test
