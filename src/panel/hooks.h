// What the terminal's key-wait loops start in the layers above them: the
// periodic tasks and the Info screen. The monitor installs them; until it
// has, nothing runs.
#pragma once

#include <cstdint>

struct TerminalHooks {
    void (*periodicTasks)() = nullptr;
    // Milliseconds until the periodic tasks have work again.
    uint32_t (*periodicTasksDueIn)() = nullptr;
    void (*infoScreen)() = nullptr;
};
// Wiring, not state: kept across the test runs' resets.
extern TerminalHooks terminalHooks;

void runPeriodicTasks();
void runInfoScreen();
// The idle turn of a key-wait loop: sleeps until a key comes, the periodic
// tasks are due or at most maxMs have passed, whichever is first.
void idleWait(uint32_t maxMs);
