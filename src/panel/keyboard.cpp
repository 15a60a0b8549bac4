// readKey and waitKey: PC keys to the controller's keys, steps and hotkeys.
#include "panel/keyboard.h"

#include "platform/platform.h"
#include "session/session.h"
#include "panel/display.h"
#include "panel/hooks.h"
#include "panel/keyboard_state.h"
#include "panel/tones.h"

namespace {
constexpr uint32_t NOTICE_MS = 5000;

// Second codes of the extended keys.
constexpr int UP = 0x48, DOWN = 0x50, LEFT = 0x4B, RIGHT = 0x4D, PAGE_UP = 0x49, PAGE_DOWN = 0x51;

// While a hotkey is pending, steps and unmapped keys also answer Esc, so each menu level in turn
// is left.
KeyCode pending() { return keyboardState.hotkeyPending ? KEY_ESC : KEY_NONE; }

// Steps only accumulate; a screen takes stepCount and clears it. Every key that is handled stamps
// lastKeyTime.
void step(int by, uint32_t t) {
    keyboardState.stepCount = static_cast<int8_t>(keyboardState.stepCount + by);
    connectionTimes.lastKeyTime = t;
}

// Enter and Info are refused while a hotkey unwinds the menus.
KeyCode unlessPending(KeyCode key, uint32_t t) {
    if (keyboardState.hotkeyPending) return KEY_ESC;
    connectionTimes.lastKeyTime = t;
    return key;
}

// Stores the target and answers Esc; the menus unwind until the main menu's selectMenu takes the
// target and clears the flag.
KeyCode hotkey(uint8_t target, uint32_t t) {
    connectionTimes.lastKeyTime = t;
    keyboardState.hotkeyTarget = target;
    keyboardState.hotkeyPending = true;
    return KEY_ESC;
}

KeyCode extendedKey(int code, uint32_t t) {
    // Page Up and Page Down step by 5 only with fastSteps set, otherwise by 1 like the arrows.
    const int page = keyboardState.fastSteps ? 5 : 1;
    switch (code) {
        case UP: step(1, t); break;
        case DOWN: step(-1, t); break;
        case PAGE_UP: step(page, t); break;
        case PAGE_DOWN: step(-page, t); break;
        case LEFT:
            connectionTimes.lastKeyTime = t;
            return KEY_ESC;
        case RIGHT:
            // Without rightIsEnter the right arrow is ignored and does not count as a key press.
            if (!keyboardState.rightIsEnter) break;
            connectionTimes.lastKeyTime = t;
            return KEY_ENTER;
        default: break;
    }
    return pending();
}
}  // namespace

KeyCode readKey() {
    const uint32_t t = timeMs();
    if (!keyWaiting()) return pending();
    const int key = readKeyByte();
    // A leading 0 or 0xE0 marks an extended key whose code follows as a second byte.
    if (key == 0 || key == 0xE0) return extendedKey(readKeyByte(), t);
    const uint8_t model = deviceIdentity.deviceModel;
    switch (key) {
        case '\r': return unlessPending(KEY_ENTER, t);
        // Esc is answered even when no hotkey is pending and is never refused; the digits 4, 8, 2
        // and 5 repeat Esc, up, down and Info.
        case 27: case '4':
            connectionTimes.lastKeyTime = t;
            return KEY_ESC;
        case '+': case '8': step(1, t); return pending();
        case '-': case '2': step(-1, t); return pending();
        case '5': case 'I': case 'i': return unlessPending(KEY_INFO, t);
        case 'F': case 'f': return hotkey(HOTKEY_FILTER, t);
        case 'R': case 'r':
            // A model that lacks a menu branch ignores its hotkey: R on KRT03VEL, and N on every
            // model but VELMORA.
            if (model == MODEL_KRT03VEL) return pending();
            return hotkey(HOTKEY_BACKWASH, t);
        case 'H': case 'h': return hotkey(HOTKEY_HEATING, t);
        case 'S': case 's': return hotkey(HOTKEY_SOLAR, t);
        case 'N': case 'n':
            if (model != MODEL_VELMORA) return pending();
            return hotkey(HOTKEY_LEVEL, t);
        case 'V': case 'v': case 'K': case 'k': return hotkey(HOTKEY_SYSTEM, t);
        case 'E': case 'e': return hotkey(HOTKEY_EXIT, t);
        default: return pending();
    }
}

KeyCode waitKey(std::string_view prompt) {
    const uint32_t deadline = timeMs() + NOTICE_MS;
    if (!prompt.empty()) printText(prompt);
    for (;;) {
        const KeyCode key = readKey();
        if (key != KEY_NONE) {
            // Any key clicks, including the Esc a pending hotkey makes, so a notice ends at once
            // while the menus unwind.
            toneClick();
            return key;
        }
        // The clock wraps; the signed difference still orders the times.
        const int32_t remaining = static_cast<int32_t>(deadline - timeMs());
        if (remaining <= 0) return KEY_NONE;
        runPeriodicTasks();
        // Sleeps no longer than what is left of the five seconds.
        idleWait(static_cast<uint32_t>(remaining));
    }
}
