// The shared yes/no loop of the alarm-reset prompts.
#include "prompts/reset_prompt.h"

#include "link/command.h"
#include "platform/platform.h"
#include "panel/display.h"
#include "panel/hooks.h"
#include "panel/keyboard.h"
#include "panel/keyboard_state.h"
#include "panel/tones.h"

namespace {
// The pause in a turn with no key and no step, so the loop looks at the keyboard and the alarm
// about twenty times a second.
constexpr uint32_t TURN_MS = 50;
}  // namespace

// Throws away at most one waiting key.
void discardPendingKey() {
    if (keyWaiting()) readKey();
}

ResetAnswer askReset(std::string_view question, uint8_t noColumn, bool (*alarmCleared)()) {
    const std::string no = lcd("\bNein\b~\bno\b ");
    printText(question);
    sendCommand(CMD_REDRAWN, 0);
    bool yes = true;
    // Clears steps made before the prompt, so they cannot toggle the answer.
    keyboardState.stepCount = 0;
    for (;;) {
        const KeyCode key = readKey();
        runPeriodicTasks();
        if (keyboardState.stepCount != 0) {
            keyboardState.stepCount = 0;
            toneClick();
            if (yes) {
                moveLcd(static_cast<uint8_t>(0x40 | noColumn), 1);
                printText(no);
            } else {
                printText(question);
            }
            sendCommand(CMD_REDRAWN, 0);
            yes = !yes;
        } else if (key == KEY_NONE) {
            idleWait(TURN_MS);
        }
        // The alarm is checked before the key. Enter in the same turn the alarm clears still gives
        // Other.
        if (alarmCleared()) return ResetAnswer::Other;
        if (key != KEY_NONE) return key == KEY_ENTER && yes ? ResetAnswer::Yes : ResetAnswer::Other;
    }
}
