// The message box: wait banners and the fatal box that ends the program.
#include "console/message_box.h"

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/state_reset.h"
#include "session/session.h"

#include <algorithm>
#include <string>

MessageBoxState messageBoxState;

namespace {
ResetRegistration resetMessageBox([] { messageBoxState = MessageBoxState{}; });

// The composed text holds at most 999 characters.
constexpr size_t BOX_TEXT_LIMIT = 999;

bool restartAnnounced(uint8_t flags) { return session.serverMode && !(flags & BOX_NO_RESTART); }

// Box text as UTF-8 with its line breaks (code page 437 has a glyph for \n).
std::string reportText(std::string_view oemText) {
    std::string out;
    for (size_t from = 0;;) {
        const size_t end = oemText.find('\n', from);
        out += cp437ToUtf8(oemText.substr(from, end == std::string_view::npos ? end : end - from));
        if (end == std::string_view::npos) return out;
        out += '\n';
        from = end + 1;
    }
}

void waitForAnyKey() {
    while (!keyWaiting()) {
        if (keyInputEnded()) return;
        sleepMs(50);
    }
    int key = readKeyByte();
    if ((key == 0 || key == 0xE0) && keyWaiting()) readKeyByte();
}
}  // namespace

void saveScreen() { messageBoxState.savedScreen = screen.cells; }

void restoreScreen() {
    screen.cells = messageBoxState.savedScreen;
    messageBoxState.screenSaved = false;
}

void showWaitBanner(std::string_view utf8Text) {
    messageBox(utf8Text, 0);
    messageBoxState.screenSaved = true;
}

void messageBox(std::string_view utf8Text, uint8_t flags) {
    if (messageBoxState.screenSaved) {
        // The banner beneath disappears; the cursor saved when it opened stays.
        restoreScreen();
    } else {
        messageBoxState.savedCursor = saveConsoleCursor();
    }
    saveScreen();

    std::string text = oem(utf8Text);
    if (flags & BOX_FATAL)
        text += restartAnnounced(flags) ? oem("\nwarte jetzt 20 Sekunden bis zum Neustart")
                                        : oem("\nzum beenden eine Taste drücken");
    if (text.size() > BOX_TEXT_LIMIT) text.resize(BOX_TEXT_LIMIT);
    // Unattended, nobody sees the box: the journal gets its text.
    reportHeadless(((flags & BOX_ERROR) ? "FEHLER: " : "") + reportText(text));

    int width = 0;
    int lines = 1;
    int current = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            width = std::max(width, ++current);
        }
    }
    // A box wider or taller than the screen cannot be centred; keep it on it.
    width = std::min(width, 72);
    lines = std::min(lines, 19);
    const int x = (80 - width) / 2;
    const int y = (25 - lines) / 2;

    if (flags & BOX_ERROR) {
        setTextAttribute(ATTR_ERROR_BOX);
        gotoXY(x - 3, y - 2);
        repeatChar(' ', static_cast<uint8_t>(width / 2));
        consoleWrite("FEHLER");
        repeatChar(' ', static_cast<uint8_t>(width - width / 2));
    } else {
        setTextAttribute(ATTR_BANNER);
    }
    drawFrame(x - 3, y - 1, static_cast<uint8_t>(width), lines);

    int row = y;
    gotoXY(x, row);
    int column = 0;
    for (char c : text) {
        if (c == '\n') {
            if (++row >= y + lines) break;
            gotoXY(x, row);
            column = 0;
        } else if (column++ < width) {
            screenPut(static_cast<uint8_t>(c));
        }
    }

    restoreConsoleCursor(messageBoxState.savedCursor);
    if ((flags & BOX_CLOSE_PORT) && session.portHandle != NO_PORT) {
        closePort(session.portHandle);
        session.portHandle = NO_PORT;
    }
    if (flags & BOX_ERROR) beep();
    if (!(flags & BOX_FATAL)) return;

    if (restartAnnounced(flags))
        sleepMs(20000);
    else
        waitForAnyKey();

    screen.cells = messageBoxState.savedScreen;
    endProgram(restartAnnounced(flags) ? 2 : 1);
}
