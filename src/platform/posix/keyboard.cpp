// The keyboard: standard input in raw mode, decoded into key bytes, with a
// push-back. Never spins: a wait is a poll() on standard input.
//
// When standard input is not a terminal (a service manager, a pipe, a file)
// the bytes it has are keys all the same; once none are left, input counts
// as ended, so a wait for "any key" does not hang.
#include "platform/platform.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/terminal.h"

#include <cerrno>
#include <deque>
#include <poll.h>
#include <unistd.h>

namespace {

struct KeyboardState {
    posix::KeyDecoder decoder;
    std::deque<uint8_t> keys;
    bool ended = false;  // end of input or a read error: nothing more can come
    int interactive = -1;  // standard input is a terminal; -1 not yet known
};
KeyboardState keyboard;

bool interactive() {
    if (keyboard.interactive < 0) keyboard.interactive = ::isatty(posix::INPUT_FD) == 1;
    return keyboard.interactive == 1;
}

void takeDecoded() {
    for (char c : keyboard.decoder.takeKeys()) keyboard.keys.push_back(static_cast<uint8_t>(c));
}

// Waits up to timeoutMs (-1 for ever, 0 not at all) for input and decodes
// what came. False when nothing could be read.
bool pumpInput(int timeoutMs) {
    bool gotBytes = false;
    if (!keyboard.ended) {
        // The wake descriptor turns readable on a resize or a continue, even
        // one that came after the last flush and before this poll.
        pollfd pfd[2] = {{posix::INPUT_FD, POLLIN, 0}, {posix::wakeDescriptor(), POLLIN, 0}};
        int r = ::poll(pfd, pfd[1].fd >= 0 ? 2 : 1, timeoutMs);
        if ((r < 0 && errno == EINTR) || (r > 0 && pfd[1].revents)) {
            // Show the screen as it now has to look; keys come next time.
            posix::drainWake();
            flushScreen();
        } else if (r < 0 || (pfd[0].revents & POLLNVAL)) {
            keyboard.ended = true;
        } else if (r > 0 && pfd[0].revents) {
            uint8_t buffer[64];
            ssize_t n = ::read(posix::INPUT_FD, buffer, sizeof buffer);
            if (n > 0) {
                keyboard.decoder.feed(std::string_view(reinterpret_cast<char*>(buffer), static_cast<size_t>(n)), timeMs());
                gotBytes = true;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                keyboard.ended = true;
            }
        }
    }
    if (keyboard.ended) keyboard.decoder.finish();
    // Only input seen empty proves the quiet gap after a lone Esc: bytes
    // read just now may have arrived long ago, while the program slept.
    else if (!gotBytes) keyboard.decoder.expire(timeMs());
    takeDecoded();
    return gotBytes;
}

}  // namespace

bool openKeyboard() {
    // A Latin-1 terminal sends typed letters as single bytes.
    keyboard.decoder.setLatin1Input(posix::terminalCharset() == posix::Charset::Latin1);
    if (!interactive()) return true;
    return posix::enterRawKeyboard();
}

bool keyWaiting() {
    flushScreen();
    if (keyboard.keys.empty()) pumpInput(0);
    return !keyboard.keys.empty();
}

bool waitForKey(uint32_t ms) {
    flushScreen();
    const uint32_t start = timeMs();
    while (keyboard.keys.empty()) {
        const uint32_t elapsed = timeMs() - start;
        if (elapsed >= ms) return false;
        uint32_t timeout = ms - elapsed;
        if (keyboard.ended) {
            // No key can come; the wait is still a wait.
            sleepMs(timeout);
            return false;
        }
        // Wake when a held Esc is due to settle.
        const int expiry = keyboard.decoder.msUntilExpiry(timeMs());
        if (expiry >= 0 && static_cast<uint32_t>(expiry) < timeout) timeout = static_cast<uint32_t>(expiry);
        pumpInput(static_cast<int>(timeout));
    }
    return true;
}

int readKeyByte() {
    flushScreen();
    while (keyboard.keys.empty()) {
        // Nothing can come any more: answer Esc, the key that backs out of
        // every dialogue, rather than wait for ever.
        if (keyboard.ended) return 27;
        pumpInput(keyboard.decoder.msUntilExpiry(timeMs()));
    }
    int key = keyboard.keys.front();
    keyboard.keys.pop_front();
    return key;
}

void unreadKey(int key) { keyboard.keys.push_front(static_cast<uint8_t>(key)); }

bool keyInputEnded() {
    if (!keyboard.keys.empty() || keyboard.decoder.holding()) return false;
    if (keyboard.ended || posix::withoutScreen()) return true;
    if (interactive()) return false;
    return !pumpInput(0) && keyboard.keys.empty();
}
