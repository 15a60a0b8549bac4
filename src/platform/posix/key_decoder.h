// Terminal input bytes to the key bytes the program reads: extended keys as
// 0xE0 + code, Enter 13, Backspace 8, Esc 27, typed umlauts as their code
// page 437 bytes (typed as UTF-8 or Latin-1). Pure: bytes go in with the time they arrived, so a test
// can say "49 ms after Esc: nothing; 50 ms: Esc".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace posix {

class KeyDecoder {
public:
    // A lone Esc is told apart from the start of a key's escape sequence by
    // this much quiet after it. Terminals send a whole sequence at once, even
    // over a remote link, while nobody types the next key this fast.
    static constexpr uint32_t ESC_GAP_MS = 50;

    // Input bytes read at nowMs (any millisecond clock; it may wrap). The
    // time a byte is read is not the time it arrived: the rest of a
    // sequence may have waited while the program slept, so reading bytes
    // never settles what is held.
    void feed(uint8_t byte, uint32_t nowMs);
    // Input bytes from 0xA0 on are Latin-1 letters (a terminal in a Latin-1
    // locale), not UTF-8.
    void setLatin1Input(bool latin1) { latin1_ = latin1; }
    void feed(std::string_view bytes, uint32_t nowMs);
    // Input was seen empty at nowMs: nothing arrived since the last byte.
    // After the quiet gap a held Esc becomes the Esc key and a sequence cut
    // short is dropped.
    void expire(uint32_t nowMs);
    // Input has ended: whatever is held is settled at once.
    void finish();
    // Something is held back waiting for more bytes or for the gap.
    bool holding() const { return state_ != State::Ground; }
    // Milliseconds until expire() would settle what is held; -1 when nothing is.
    int msUntilExpiry(uint32_t nowMs) const;
    // The key bytes decoded so far, oldest first; they are handed over once.
    std::string takeKeys();

private:
    enum class State { Ground, Escape, Csi, Ss3, LinuxFunctionKey, String, StringEscape, Utf8 };

    void ground(uint8_t byte);
    void escape(uint8_t byte);
    void sequence(uint8_t byte);
    void utf8(uint8_t byte);
    void character(uint32_t codePoint);
    bool finishCursorKey(uint8_t final);
    void finishCsi(uint8_t final);
    void finishSs3(uint8_t final);
    void settle();
    void extended(uint8_t code);
    int firstParameter() const;

    State state_ = State::Ground;
    uint32_t lastByteMs_ = 0;
    bool lastWasCr_ = false;
    bool latin1_ = false;
    std::string parameters_;  // of the escape sequence being read
    bool plainSequence_ = true;  // no private marker, no intermediates, not too long
    uint32_t codePoint_ = 0;
    int utf8Needed_ = 0;
    int utf8Length_ = 0;
    std::string keys_;
};

}  // namespace posix
