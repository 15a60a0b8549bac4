// The hooks into the layers above the terminal, and the idle wait.
#include "panel/hooks.h"

#include "platform/platform.h"

TerminalHooks terminalHooks;

void runPeriodicTasks() {
    if (terminalHooks.periodicTasks) terminalHooks.periodicTasks();
}

void runInfoScreen() {
    if (terminalHooks.infoScreen) terminalHooks.infoScreen();
}

void idleWait(uint32_t maxMs) {
    uint32_t ms = maxMs;
    if (terminalHooks.periodicTasksDueIn) {
        const uint32_t due = terminalHooks.periodicTasksDueIn();
        if (due < ms) ms = due;
    }
    // At least a millisecond, so that a loop always lets time pass.
    waitForKey(ms == 0 ? 1 : ms);
}
