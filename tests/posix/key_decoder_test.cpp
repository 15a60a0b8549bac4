// The key decoder: terminal input bytes to the program's key bytes.
#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using posix::KeyDecoder;

// All bytes arrive at once, then the terminal stays quiet.
std::string decode(const std::string& input) {
    KeyDecoder decoder;
    decoder.feed(input, 1000);
    decoder.expire(1000 + KeyDecoder::ESC_GAP_MS);
    EXPECT_FALSE(decoder.holding());
    return decoder.takeKeys();
}

std::string ext(char code) { return std::string("\xE0") + code; }

struct Case {
    const char* input;
    std::string keys;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(decode(c.input), c.keys) << "input \"" << testing::PrintToString(std::string(c.input)) << "\"";
}

TEST(KeyDecoder, CursorAndPageKeys) {
    check({
        {"\x1b[A", ext(0x48)}, {"\x1b[B", ext(0x50)}, {"\x1b[C", ext(0x4D)}, {"\x1b[D", ext(0x4B)},
        {"\x1bOA", ext(0x48)}, {"\x1bOB", ext(0x50)}, {"\x1bOC", ext(0x4D)}, {"\x1bOD", ext(0x4B)},
        {"\x1b[5~", ext(0x49)}, {"\x1b[6~", ext(0x51)},
        {"\x1b[H", ext(0x47)}, {"\x1bOH", ext(0x47)}, {"\x1b[1~", ext(0x47)}, {"\x1b[7~", ext(0x47)},
        {"\x1b[F", ext(0x4F)}, {"\x1bOF", ext(0x4F)}, {"\x1b[4~", ext(0x4F)}, {"\x1b[8~", ext(0x4F)},
        {"\x1b[2~", ext(0x52)}, {"\x1b[3~", ext(0x53)},
        // with Shift/Ctrl/Alt held: the plain key
        {"\x1b[1;5A", ext(0x48)}, {"\x1b[1;2B", ext(0x50)}, {"\x1b[5;3~", ext(0x49)}, {"\x1bO5D", ext(0x4B)},
        // several keys in one read
        {"\x1b[A\x1b[A\x1b[B", ext(0x48) + ext(0x48) + ext(0x50)},
    });
}

TEST(KeyDecoder, FunctionKeys) {
    check({
        {"\x1bOP", ext(0x3B)}, {"\x1bOS", ext(0x3E)}, {"\x1b[11~", ext(0x3B)}, {"\x1b[15~", ext(0x3F)},
        {"\x1b[17~", ext(0x40)}, {"\x1b[21~", ext(0x44)}, {"\x1b[23~", ext(0x85)}, {"\x1b[24~", ext(0x86)},
        {"\x1b[1;2P", ext(0x3B)}, {"\x1b[[A", ext(0x3B)}, {"\x1b[[E", ext(0x3F)},
        // Key numbers too large for any key are no key (and no overflow
        // that could land on one); leading zeros change nothing.
        {"\x1b[4294967319~", ""}, {"\x1b[23000000000005~", ""}, {"\x1b[000000000023~", ext(0x85)},
    });
}

TEST(KeyDecoder, ControlKeysAndText) {
    check({
        {"\r", "\r"}, {"\n", "\r"}, {"\r\n", "\r"}, {"\n\n", "\r\r"}, {"\r\r", "\r\r"},
        {"\x7f", "\b"}, {"\b", "\b"}, {"\x03", "\x03"},
        {"5+-Ie", "5+-Ie"},
        {"\x1bx", "\x1bx"},  // Alt+x: Esc, then x
    });
    // A 0 byte would pose as an extended-key prefix and take the next key.
    KeyDecoder decoder;
    decoder.feed(std::string("\0H", 2), 0);
    EXPECT_EQ(decoder.takeKeys(), "H");
}

TEST(KeyDecoder, KeypadInApplicationMode) {
    check({{"\x1bOk", "+"}, {"\x1bOm", "-"}, {"\x1bOr", "2"}, {"\x1bOx", "8"}, {"\x1bOu", "5"}, {"\x1bOM", "\r"}});
}

TEST(KeyDecoder, TypedCharactersBecomeCodePage437) {
    check({
        {"ä", "\x84"}, {"öüÄÖÜß°", "\x94\x81\x8E\x99\x9A\xE1\xF8"}, {"aäb", "a\x84" "b"},
        {"€", ""},      // not in the code page
        {"α", ""},      // would be 0xE0, the extended-key prefix
        {"😀x", "x"},   // four bytes, not in the code page
        {"\xC3" "a", "a"},          // cut short
        {"\xC0\x9B", ""},           // overlong ESC must not become a key
        {"\xE0\x80\x9B", ""},       // likewise
        {"\xED\xA0\x80", ""},       // surrogate
        {"\x84", ""},               // a stray continuation byte
    });
}

TEST(KeyDecoder, UnknownSequencesAreSwallowed) {
    check({
        {"\x1b[99~x", "x"},
        {"\x1b[Z", ""},
        {"\x1b[<0;10;5Mq", "q"},                    // mouse report
        {"\x1b[?1;2c", ""},                         // device attributes reply
        {"\x1b]11;rgb:0000/0000/0000\x07z", "z"},   // colour reply ended by BEL
        {"\x1bP1$r0m\x1b\\z", "z"},                 // string ended by ESC backslash
        {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12A", ""},   // too long to be a key
        {"\x1bOz", ""},
        {"\x1b[\x18" "a", "a"},                     // cancelled
    });
}

TEST(KeyDecoder, LoneEscAfterQuietGap) {
    KeyDecoder decoder;
    decoder.feed(0x1B, 1000);
    decoder.expire(1049);
    EXPECT_EQ(decoder.takeKeys(), "");
    EXPECT_TRUE(decoder.holding());
    EXPECT_EQ(decoder.msUntilExpiry(1010), 40);
    decoder.expire(1050);
    EXPECT_EQ(decoder.takeKeys(), "\x1b");
    EXPECT_FALSE(decoder.holding());
    EXPECT_EQ(decoder.msUntilExpiry(1050), -1);
}

TEST(KeyDecoder, TimingOfSequenceBytes) {
    struct Step {
        uint32_t at;
        const char* bytes;  // nullptr: only time passes
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string keys;
    };
    const std::vector<Case> cases = {
        {"sequence in quick bytes", {{1000, "\x1b"}, {1040, "["}, {1080, "A"}}, ext(0x48)},
        {"Esc, then [ typed later", {{1000, "\x1b"}, {1050, nullptr}, {1050, "["}}, "\x1b["},
        // Read late, after the program slept: no quiet was seen, so it is
        // still one key.
        {"sequence read in two pieces", {{1000, "\x1b"}, {1080, "[A"}}, ext(0x48)},
        {"sequence read in three pieces", {{1000, "\x1b"}, {1200, "["}, {1400, "5~"}}, ext(0x49)},
        {"Esc twice", {{1000, "\x1b"}, {1010, "\x1b"}, {1060, nullptr}}, "\x1b\x1b"},
        {"cut-off sequence dropped", {{1000, "\x1b[1;5"}, {1050, nullptr}, {1100, "x"}}, "x"},
        {"clock wraps", {{0xFFFFFFF0u, "\x1b"}, {0x21, nullptr}}, ""},
        {"clock wraps, gap over", {{0xFFFFFFF0u, "\x1b"}, {0x22, nullptr}}, "\x1b"},
        {"Esc before a key", {{1000, "\x1b"}, {1100, "+"}}, "\x1b+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        for (const Step& s : c.steps) {
            if (s.bytes) decoder.feed(s.bytes, s.at);
            else decoder.expire(s.at);
        }
        EXPECT_EQ(decoder.takeKeys(), c.keys);
    }
}

TEST(KeyDecoder, EndOfInputSettlesAHeldEsc) {
    KeyDecoder decoder;
    decoder.feed("a\x1b", 0);
    decoder.finish();
    EXPECT_EQ(decoder.takeKeys(), "a\x1b");
    EXPECT_FALSE(decoder.holding());
}

}  // namespace

namespace {

// A terminal in a Latin-1 locale sends typed letters as one byte each; they
// arrive as the same letters in code page 437. Bytes with no letter there
// (C1 controls, characters the code page lacks) are dropped, and keys and
// sequences are read as always.
TEST(KeyDecoder, Latin1Letters) {
    const struct {
        std::string input;
        std::string keys;
    } cases[] = {
        {"\xE4\xF6\xFC\xC4\xD6\xDC\xDF", "\x84\x94\x81\x8E\x99\x9A\xE1"},  // äöüÄÖÜß
        {"\xB0", "\xF8"},                                                  // degree sign
        {"a\x85" "b\x9B" "c", "abc"},                                      // C1 controls
        {"\xA4x", "x"},                                                    // ¤: not in code page 437
        {"\xE9\x1b[A", std::string("\x82") + ext(0x48)},                   // é, then Up
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        decoder.setLatin1Input(true);
        decoder.feed(c.input, 1000);
        decoder.expire(1000 + KeyDecoder::ESC_GAP_MS);
        EXPECT_EQ(decoder.takeKeys(), c.keys) << testing::PrintToString(c.input);
    }
    // The same bytes read as UTF-8 are broken characters, not letters.
    EXPECT_EQ(decode("\xE4\xF6"), "");
}

}  // namespace
