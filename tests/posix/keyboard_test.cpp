// The keyboard on standard input that is not a terminal (a pipe, /dev/null):
// keys still come through the decoder, the push-back works, and once the
// input has nothing more a wait for "any key" cannot hang. Each case runs in
// a child process of its own, because standard input and the keyboard's
// state belong to the whole process.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

class Checks {
public:
    void expect(bool ok, const std::string& what) {
        if (!ok) failures_ += what + "\n";
    }
    void expectKeys(const std::string& keys) {
        for (unsigned char k : keys) {
            int got = readKeyByte();
            expect(got == k, "key " + std::to_string(k) + " expected, got " + std::to_string(got));
        }
    }
    // Ends the child: exit code 0 when every check held.
    [[noreturn]] void done() {
        std::fputs(failures_.c_str(), stderr);
        std::fflush(stderr);
        ::_exit(failures_.empty() ? 0 : 1);
    }

private:
    std::string failures_;
};

// Runs checks with standard input fed from a pipe holding input; the pipe is
// closed after it unless keepOpen.
void withPipedInput(const std::string& input, bool keepOpen, const std::function<void(Checks&, int writer)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(2);
    if (::write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) ::_exit(2);
    if (!keepOpen) ::close(fds[1]);
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    Checks checks;
    checks.expect(openKeyboard(), "openKeyboard");
    body(checks, keepOpen ? fds[1] : -1);
    checks.done();
}

TEST(KeyboardWithoutTerminal, KeysFromAPipeThenTheEnd) {
    EXPECT_EXIT(withPipedInput("\x1b[Aa\r\x7f", false,
                               [](Checks& c, int) {
                                   c.expect(keyWaiting(), "a key is waiting");
                                   c.expect(!keyInputEnded(), "not ended while keys wait");
                                   c.expectKeys("\xE0\x48" "a\r\b");
                                   c.expect(!keyWaiting(), "no more keys");
                                   c.expect(keyInputEnded(), "ended after the last key");
                                   // Nothing can come: backs out instead of waiting for ever.
                                   c.expectKeys("\x1b");
                               }),
                testing::ExitedWithCode(0), "");
}

TEST(KeyboardWithoutTerminal, PushBackComesFirst) {
    EXPECT_EXIT(withPipedInput("ab", false,
                               [](Checks& c, int) {
                                   c.expectKeys("a");
                                   unreadKey('a');
                                   c.expect(keyWaiting(), "pushed-back key waiting");
                                   c.expectKeys("ab");
                                   unreadKey(0xE0);
                                   c.expect(!keyInputEnded(), "a pushed-back key is input");
                                   c.expectKeys("\xE0");
                               }),
                testing::ExitedWithCode(0), "");
}

TEST(KeyboardWithoutTerminal, EscAtTheEndOfInputIsEsc) {
    EXPECT_EXIT(withPipedInput("x\x1b", false, [](Checks& c, int) { c.expectKeys("x\x1b"); }),
                testing::ExitedWithCode(0), "");
}

TEST(KeyboardWithoutTerminal, IdlePipeCountsAsEndedUntilBytesCome) {
    EXPECT_EXIT(withPipedInput("", true,
                               [](Checks& c, int writer) {
                                   c.expect(!keyWaiting(), "nothing waiting");
                                   c.expect(keyInputEnded(), "no data on a non-terminal: ended");
                                   c.expect(::write(writer, "5", 1) == 1, "write");
                                   c.expect(keyWaiting(), "a late key is still read");
                                   c.expectKeys("5");
                               }),
                testing::ExitedWithCode(0), "");
}

// Over ssh or a slow serial console the rest of a key's sequence comes a few
// milliseconds after its ESC, while the program sleeps between polls. The
// program's own sleep is no quiet gap: the key is still the arrow.
TEST(KeyboardWithoutTerminal, SequenceSplitOverTwoReadsWhileTheProgramSleeps) {
    EXPECT_EXIT(withPipedInput("\x1b", true,
                               [](Checks& c, int writer) {
                                   c.expect(!keyWaiting(), "a lone ESC is held");
                                   c.expect(::write(writer, "[", 1) == 1, "write");
                                   sleepMs(60);
                                   c.expect(::write(writer, "A", 1) == 1, "write");
                                   sleepMs(60);
                                   c.expect(keyWaiting(), "the arrow is waiting");
                                   c.expectKeys("\xE0\x48");
                                   // Esc alone, then input seen empty for the gap: Esc.
                                   c.expect(::write(writer, "\x1b", 1) == 1, "write");
                                   c.expect(!keyWaiting(), "ESC held");
                                   c.expect(!keyWaiting(), "input seen empty, gap not over");
                                   sleepMs(60);
                                   c.expect(keyWaiting(), "Esc after the quiet gap");
                                   c.expectKeys("\x1b");
                               }),
                testing::ExitedWithCode(0), "");
}

TEST(KeyboardWithoutTerminal, NullDeviceHasEnded) {
    EXPECT_EXIT(
        {
            int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            Checks c;
            c.expect(openKeyboard(), "openKeyboard");
            c.expect(!keyWaiting(), "no key");
            c.expect(keyInputEnded(), "ended");
            c.done();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
