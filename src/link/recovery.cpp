// Link recovery on a cable. The controller believes it sits behind a modem;
// when it has dropped that imagined call it takes no packets until it is
// rung again. So the terminal rings every 6.5 s, looking at the keyboard
// once a second, and on "ATA" connects it as the first handshake did.
#include "link/recovery.h"

#include "link/cable_lines.h"
#include "link/packet.h"
#include "link/serial_line.h"
// Recursive by nature: the recovery reloads the settings through the
// transactions whose failure called it, so the two units include each other.
#include "link/transactions.h"
#include "platform/platform.h"
#include "session/session.h"
#include "console/message_box.h"

#include <string>

namespace {
constexpr uint32_t KEY_CHECK_MS = 1000;
constexpr int KEY_CHECKS_BEFORE_RING = 4;
constexpr uint32_t ANSWER_WAIT_MS = 1500;
constexpr uint32_t CONNECT_SETTLE_MS = 500;
constexpr int ANSWER_LIMIT = 255;
// A line that never goes quiet must not hold the ring back for ever; what
// is left over only makes the answer harder to find.
constexpr uint32_t DRAIN_LIMIT_MS = 1000;

[[noreturn]] void giveUp() {
    // The key is taken whole, so that it does not also close the box.
    const int key = readKeyByte();
    if (key == 0 || key == 0xE0) readKeyByte();
    linkFailure("Verbindung wiederherstellen wurde abgebrochen");
}

void checkKey() {
    if (keyWaiting()) giveUp();
}

void waitCheckingKey() {
    sleepMs(KEY_CHECK_MS);
    checkKey();
}

// Old bytes could hold an "ATA" from a ring long past.
void drainBeforeRing() {
    const uint32_t start = timeMs();
    while (readByteStep("RING") >= 0)
        if (timeMs() - start >= DRAIN_LIMIT_MS) return;
}

bool ringAnswered() {
    drainBeforeRing();
    writeStep(RING_TO_CONTROLLER, "RING");
    waitSentStep("RING");
    sleepMs(ANSWER_WAIT_MS);
    // The whole "ATA" is wanted here, not only the "TA" that the first
    // handshake accepts from a line still waking up.
    return containsText(readArrivedStep(ANSWER_LIMIT, "RING"), "ATA");
}
}  // namespace

bool recoverLink() {
    beep();
    showWaitBanner("Bitte warten ...\nversuche Verbindung zum Gerät wiederherzustellen.\nzum abbrechen eine Taste drücken");
    waitCheckingKey();
    for (;;) {
        for (int i = 0; i < KEY_CHECKS_BEFORE_RING; ++i) waitCheckingKey();
        if (ringAnswered()) break;
        checkKey();
        waitCheckingKey();
    }

    writeStep(CONNECT_TO_CONTROLLER, "CONNECT");
    waitSentStep("CONNECT");
    sleepMs(CONNECT_SETTLE_MS);
    connectionTimes.lastKeyTime = timeMs();
    // Settings may have been changed at the controller while the link was down.
    loadSettings();
    return true;
}
