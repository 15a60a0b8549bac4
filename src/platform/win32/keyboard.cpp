// The keyboard on Windows: the console's input events turned into the key
// bytes the program reads (extended keys as 0xE0 + code, as the runtime's
// _getch gives them), with a push-back. A wait is a wait on the input
// handle, never a spin. Ctrl+C is an ordinary key: the console mode has no
// processed input, so no key becomes a signal.
//
// When standard input is not a console (a pipe, a file, nothing) its bytes
// are the keys; once none are left, input counts as ended, so a wait for
// "any key" does not hang.
#include "platform/platform.h"
#include "platform/cp437.h"
#include "platform/win32/console_io.h"

#include <windows.h>

#include <deque>
#include <string>

namespace {

struct KeyboardState {
    std::deque<uint8_t> keys;
    bool ended = false;  // end of input or a read error: nothing more can come
};
KeyboardState keyboard;

HANDLE input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

// Second codes of the extended keys, by virtual key.
int extendedCode(WORD key) {
    switch (key) {
        case VK_UP: return 0x48;
        case VK_DOWN: return 0x50;
        case VK_LEFT: return 0x4B;
        case VK_RIGHT: return 0x4D;
        case VK_PRIOR: return 0x49;
        case VK_NEXT: return 0x51;
        case VK_HOME: return 0x47;
        case VK_END: return 0x4F;
        case VK_INSERT: return 0x52;
        case VK_DELETE: return 0x53;
        case VK_F11: return 0x85;
        case VK_F12: return 0x86;
        default: return key >= VK_F1 && key <= VK_F10 ? 0x3B + (key - VK_F1) : -1;
    }
}

void keyDown(const KEY_EVENT_RECORD& key) {
    std::string bytes;
    const int code = extendedCode(key.wVirtualKeyCode);
    if (code >= 0) {
        bytes = {'\xE0', static_cast<char>(code)};
    } else if (key.uChar.UnicodeChar == 0 && (key.wVirtualKeyCode == VK_ESCAPE || key.wVirtualKeyCode == VK_RETURN ||
                                              key.wVirtualKeyCode == VK_BACK)) {
        // Some consoles leave the character of these keys empty.
        bytes = std::string(1, static_cast<char>(key.wVirtualKeyCode == VK_ESCAPE ? 27
                                                 : key.wVirtualKeyCode == VK_RETURN ? 13 : 8));
    } else if (key.uChar.UnicodeChar != 0) {
        const wchar_t ch = key.uChar.UnicodeChar;
        if (ch < 0x20 || ch == 0x7F) {
            bytes = std::string(1, static_cast<char>(ch == 0x7F ? 8 : ch));
        } else {
            char utf8[8] = {};
            const int n = ::WideCharToMultiByte(CP_UTF8, 0, &ch, 1, utf8, sizeof utf8, nullptr, nullptr);
            const std::string oemByte = oem(std::string(utf8, n > 0 ? static_cast<size_t>(n) : 0));
            // Characters the code page lacks are dropped; so is 0xE0 (α),
            // which the program would take as the prefix of an extended key.
            const auto b = oemByte.size() == 1 ? static_cast<uint8_t>(oemByte[0]) : '?';
            if (b != '?' && b != 0xE0 && b >= 0x20) bytes = std::string(1, static_cast<char>(b));
        }
    }
    for (WORD i = 0; i < (key.wRepeatCount ? key.wRepeatCount : 1); ++i)
        for (char c : bytes) keyboard.keys.push_back(static_cast<uint8_t>(c));
}

// Takes every input event that is waiting, so that a wait on the handle
// sleeps until the next one (mouse, focus and key-up events included).
void pumpConsole() {
    // A console that shares a terminal (wine's) takes the terminal's input
    // only for a reader that waits on the handle; a wait of no time is one.
    ::WaitForSingleObject(input(), 0);
    DWORD count = 0;
    while (::GetNumberOfConsoleInputEvents(input(), &count) && count > 0) {
        INPUT_RECORD records[32];
        DWORD read = 0;
        if (!::ReadConsoleInputW(input(), records, 32, &read) || read == 0) {
            keyboard.ended = true;
            return;
        }
        for (DWORD i = 0; i < read; ++i)
            if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown)
                keyDown(records[i].Event.KeyEvent);
    }
}

// Bytes of a pipe or a file that are there now; never blocks on a pipe.
void pumpStream() {
    HANDLE h = input();
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        keyboard.ended = true;
        return;
    }
    DWORD available = 0;
    if (::GetFileType(h) == FILE_TYPE_PIPE) {
        if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
            keyboard.ended = true;  // the writer has gone
            return;
        }
        if (available == 0) return;
    }
    char buffer[64];
    DWORD n = 0;
    const DWORD want = available > 0 && available < sizeof buffer ? available : sizeof buffer;
    if (!::ReadFile(h, buffer, want, &n, nullptr) || n == 0) {
        keyboard.ended = true;
        return;
    }
    for (DWORD i = 0; i < n; ++i) keyboard.keys.push_back(static_cast<uint8_t>(buffer[i]));
}

void pump() {
    if (keyboard.ended) return;
    if (win32::inputIsConsole())
        pumpConsole();
    else
        pumpStream();
}

// Waits until input may have come or ms have passed.
void waitInput(uint32_t ms) {
    if (win32::inputIsConsole()) {
        ::WaitForSingleObject(input(), ms);
    } else {
        // A pipe cannot be waited on; look again a little later.
        Sleep(ms < 10 ? ms : 10);
    }
}

}  // namespace

bool openKeyboard() {
    if (!win32::inputIsConsole()) return true;
    DWORD mode = 0;
    if (!::GetConsoleMode(input(), &mode)) return false;
    win32::keyboardModeChanged(mode);
    // Mouse input only: no line editing, no echo, Ctrl+C a key.
    return ::SetConsoleMode(input(), ENABLE_MOUSE_INPUT) != 0;
}

bool keyWaiting() {
    flushScreen();
    if (keyboard.keys.empty()) pump();
    return !keyboard.keys.empty();
}

bool waitForKey(uint32_t ms) {
    flushScreen();
    const uint32_t start = timeMs();
    for (;;) {
        if (keyboard.keys.empty()) pump();
        if (!keyboard.keys.empty()) return true;
        const uint32_t elapsed = timeMs() - start;
        if (elapsed >= ms) return false;
        if (keyboard.ended) {
            // No key can come; the wait is still a wait.
            Sleep(ms - elapsed);
            return false;
        }
        waitInput(ms - elapsed);
    }
}

int readKeyByte() {
    flushScreen();
    for (;;) {
        if (keyboard.keys.empty()) pump();
        if (!keyboard.keys.empty()) break;
        // Nothing can come any more: answer Esc, the key that backs out of
        // every dialogue, rather than wait for ever.
        if (keyboard.ended) return 27;
        waitInput(INFINITE);
    }
    int key = keyboard.keys.front();
    keyboard.keys.pop_front();
    return key;
}

void unreadKey(int key) { keyboard.keys.push_front(static_cast<uint8_t>(key)); }

bool keyInputEnded() {
    if (!keyboard.keys.empty()) return false;
    if (keyboard.ended || win32::withoutScreen()) return true;
    if (win32::inputIsConsole()) return false;
    // A pipe or file with nothing in it now is as good as ended: nobody
    // types into it.
    pump();
    return keyboard.keys.empty();
}
