// Fuzz target: any bytes from the terminal, split into pieces anywhere and
// read at any times, decode without a crash into key bytes the program can
// read: an extended key's 0xE0 prefix is always followed by its code, and
// where the input is split does not change the keys when no time passes
// between the pieces.
//
// Input: byte 0 bit 0 says a Latin-1 terminal, its other bits the gap in
// milliseconds before the second piece; byte 1 where the input is split.
// The rest are the terminal's bytes.
#include "platform/posix/key_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// An extended key's prefix never ends the keys or stands alone.
void checkKeys(const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (static_cast<uint8_t>(keys[i]) == 0xE0) {
            if (i + 1 == keys.size()) std::abort();
            ++i;
        }
}

std::string decode(std::string_view bytes, size_t split, bool latin1, uint32_t gapMs, bool byteByByte) {
    posix::KeyDecoder decoder;
    decoder.setLatin1Input(latin1);
    // Near the clock's wrap, so a wrap inside a sequence is tried too.
    const uint32_t start = 0xFFFFFFF0u;
    if (byteByByte) {
        for (size_t i = 0; i < bytes.size(); ++i) decoder.feed(static_cast<uint8_t>(bytes[i]), start);
    } else {
        decoder.feed(bytes.substr(0, split), start);
        if (gapMs) {
            decoder.expire(start + gapMs);
            const int left = decoder.msUntilExpiry(start + gapMs);
            if (left < -1 || left > static_cast<int>(posix::KeyDecoder::ESC_GAP_MS)) std::abort();
        }
        decoder.feed(bytes.substr(split), start + gapMs);
    }
    std::string keys = decoder.takeKeys();
    decoder.expire(start + gapMs + posix::KeyDecoder::ESC_GAP_MS);
    keys += decoder.takeKeys();
    decoder.finish();
    keys += decoder.takeKeys();
    if (decoder.holding()) std::abort();
    checkKeys(keys);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool latin1 = data[0] & 1;
    const uint32_t gapMs = data[0] >> 1;  // 0..127: either side of the Esc gap
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t split = bytes.empty() ? 0 : data[1] % (bytes.size() + 1);

    decode(bytes, split, latin1, gapMs, false);
    // No time between the pieces: the split is invisible.
    const std::string whole = decode(bytes, 0, latin1, 0, false);
    if (decode(bytes, split, latin1, 0, false) != whole) std::abort();
    if (decode(bytes, 0, latin1, 0, true) != whole) std::abort();
    return 0;
}
