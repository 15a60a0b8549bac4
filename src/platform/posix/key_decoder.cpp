// Escape sequences (CSI "ESC [" and SS3 "ESC O" forms, modifiers ignored),
// control keys and UTF-8 input, decoded into the program's key bytes.
// Sequences we do not know are swallowed whole, never passed on as text.
#include "platform/posix/key_decoder.h"

#include "platform/cp437.h"

#include <algorithm>

namespace posix {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr size_t MAX_PARAMETERS = 16;

// Second bytes of the extended keys.
constexpr uint8_t UP = 0x48, DOWN = 0x50, LEFT = 0x4B, RIGHT = 0x4D;
constexpr uint8_t PAGE_UP = 0x49, PAGE_DOWN = 0x51, HOME = 0x47, END = 0x4F;
constexpr uint8_t INSERT = 0x52, DELETE = 0x53;
constexpr uint8_t F1 = 0x3B, F11 = 0x85, F12 = 0x86;  // F1..F10 are 0x3B..0x44

std::string utf8Encode(uint32_t cp) {
    std::string s;
    if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, uint32_t nowMs) {
    for (char c : bytes) feed(static_cast<uint8_t>(c), nowMs);
}

void KeyDecoder::feed(uint8_t byte, uint32_t nowMs) {
    lastByteMs_ = nowMs;
    switch (state_) {
        case State::Ground: ground(byte); break;
        case State::Escape: escape(byte); break;
        case State::Utf8: utf8(byte); break;
        default: sequence(byte); break;
    }
}

void KeyDecoder::expire(uint32_t nowMs) {
    if (holding() && nowMs - lastByteMs_ >= ESC_GAP_MS) settle();
}

void KeyDecoder::finish() {
    if (holding()) settle();
}

int KeyDecoder::msUntilExpiry(uint32_t nowMs) const {
    if (!holding()) return -1;
    uint32_t quiet = nowMs - lastByteMs_;
    return quiet >= ESC_GAP_MS ? 0 : static_cast<int>(ESC_GAP_MS - quiet);
}

std::string KeyDecoder::takeKeys() {
    std::string keys;
    keys.swap(keys_);
    return keys;
}

void KeyDecoder::settle() {
    if (state_ == State::Escape) keys_ += static_cast<char>(ESC);
    state_ = State::Ground;
}

void KeyDecoder::extended(uint8_t code) {
    keys_ += '\xE0';
    keys_ += static_cast<char>(code);
}

void KeyDecoder::ground(uint8_t byte) {
    bool afterCr = lastWasCr_;
    lastWasCr_ = byte == '\r';
    if (byte == ESC) {
        state_ = State::Escape;
    } else if (byte == '\r') {
        keys_ += '\r';
    } else if (byte == '\n') {
        // CR LF (pasted or piped text) is one Enter, not two.
        if (!afterCr) keys_ += '\r';
    } else if (byte == 0x7F || byte == 0x08) {
        keys_ += '\b';
    } else if (byte == 0) {
        // A 0 byte would read as the prefix of an extended key and take the
        // next key with it.
    } else if (byte < 0x80) {
        keys_ += static_cast<char>(byte);
    } else if (latin1_) {
        // C1 controls (0x80..0x9F) are no letters.
        if (byte >= 0xA0) character(byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        utf8Length_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        utf8Needed_ = utf8Length_ - 1;
        codePoint_ = byte & (0x7F >> utf8Length_);
        state_ = State::Utf8;
    }
    // Any other byte cannot start a character and is dropped.
}

void KeyDecoder::utf8(uint8_t byte) {
    if ((byte & 0xC0) != 0x80) {
        // Broken character: drop it, the byte starts something new.
        state_ = State::Ground;
        ground(byte);
        return;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--utf8Needed_ > 0) return;
    state_ = State::Ground;
    static constexpr uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = codePoint_ >= SMALLEST[utf8Length_] && codePoint_ <= 0x10FFFF &&
                 (codePoint_ < 0xD800 || codePoint_ > 0xDFFF);
    if (valid) character(codePoint_);
}

void KeyDecoder::character(uint32_t codePoint) {
    std::string oemByte = oem(utf8Encode(codePoint));
    // Characters the code page lacks are dropped; so is 0xE0 (α), which the
    // program would take as the prefix of an extended key, and so are the
    // glyphs of control bytes (♪ would be Enter).
    const uint8_t b = oemByte.size() == 1 ? static_cast<uint8_t>(oemByte[0]) : '?';
    if (b != '?' && b != 0xE0 && b >= 0x20) keys_ += static_cast<char>(b);
}

void KeyDecoder::escape(uint8_t byte) {
    parameters_.clear();
    plainSequence_ = true;
    switch (byte) {
        case '[': state_ = State::Csi; return;
        case 'O': state_ = State::Ss3; return;
        case ']': case 'P': case '_': case '^': case 'X': state_ = State::String; return;
        case ESC:
            // Esc pressed twice: the first one is complete.
            keys_ += static_cast<char>(ESC);
            return;
        default:
            // Alt with a key sends ESC and the key: Esc, then the key.
            keys_ += static_cast<char>(ESC);
            state_ = State::Ground;
            ground(byte);
            return;
    }
}

void KeyDecoder::sequence(uint8_t byte) {
    if (state_ == State::String || state_ == State::StringEscape) {
        // Swallowed up to its end, BEL or ESC backslash.
        if (byte == 0x07 || (state_ == State::StringEscape && byte == '\\')) state_ = State::Ground;
        else state_ = byte == ESC ? State::StringEscape : State::String;
        return;
    }
    if (state_ == State::LinuxFunctionKey) {
        // The Linux console's F1..F5: ESC [ [ A .. E.
        state_ = State::Ground;
        if (byte >= 'A' && byte <= 'E') extended(static_cast<uint8_t>(F1 + (byte - 'A')));
        return;
    }
    if (byte == ESC) {
        state_ = State::Escape;
        return;
    }
    if (byte == 0x18 || byte == 0x1A) {  // CAN, SUB cancel a sequence
        state_ = State::Ground;
        return;
    }
    if (byte < 0x20 || byte >= 0x80) {
        // Not part of any sequence: the sequence was broken, the byte is a key.
        state_ = State::Ground;
        ground(byte);
        return;
    }
    if (byte < 0x40) {
        // Parameter (0x30..0x3F) or intermediate (0x20..0x2F) byte.
        bool marker = (byte >= '<' && byte <= '?') || byte < 0x30;
        if (marker || parameters_.size() >= MAX_PARAMETERS) plainSequence_ = false;
        else parameters_ += static_cast<char>(byte);
        return;
    }
    State was = state_;
    state_ = State::Ground;
    if (!plainSequence_) return;
    if (was == State::Csi) finishCsi(byte);
    else finishSs3(byte);
}

int KeyDecoder::firstParameter() const {
    // No key number has more than a few digits: a longer one (leading
    // zeros aside) is no key, and must not overflow on its way.
    constexpr int NO_KEY = 10000;
    int value = 0;
    bool any = false;
    for (char c : parameters_) {
        if (c < '0' || c > '9') break;
        value = std::min(value * 10 + (c - '0'), NO_KEY);
        any = true;
    }
    return any ? value : 1;
}

// Cursor keys, Home, End and F1-F4 end CSI and SS3 sequences alike.
bool KeyDecoder::finishCursorKey(uint8_t final) {
    switch (final) {
        case 'A': extended(UP); return true;
        case 'B': extended(DOWN); return true;
        case 'C': extended(RIGHT); return true;
        case 'D': extended(LEFT); return true;
        case 'H': extended(HOME); return true;
        case 'F': extended(END); return true;
        case 'P': case 'Q': case 'R': case 'S': extended(static_cast<uint8_t>(F1 + (final - 'P'))); return true;
        default: return false;
    }
}

void KeyDecoder::finishCsi(uint8_t final) {
    if (finishCursorKey(final)) return;
    switch (final) {
        case '[':
            if (parameters_.empty()) state_ = State::LinuxFunctionKey;
            return;
        case '~': break;
        default: return;
    }
    int n = firstParameter();
    switch (n) {
        case 1: case 7: extended(HOME); return;
        case 2: extended(INSERT); return;
        case 3: extended(DELETE); return;
        case 4: case 8: extended(END); return;
        case 5: extended(PAGE_UP); return;
        case 6: extended(PAGE_DOWN); return;
        case 23: extended(F11); return;
        case 24: extended(F12); return;
        default: break;
    }
    if (n >= 11 && n <= 15) extended(static_cast<uint8_t>(F1 + (n - 11)));
    else if (n >= 17 && n <= 21) extended(static_cast<uint8_t>(F1 + 5 + (n - 17)));
}

void KeyDecoder::finishSs3(uint8_t final) {
    if (finishCursorKey(final)) return;
    switch (final) {
        case 'M': keys_ += '\r'; return;  // keypad Enter in application mode
        default: break;
    }
    // The rest of the keypad in application mode: its digits and signs.
    static constexpr std::string_view KEYPAD = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') keys_ += KEYPAD[final - 'j'];
    else if (final == 'X') keys_ += '=';
}

}  // namespace posix
