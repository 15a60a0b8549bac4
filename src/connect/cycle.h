// The connection cycle: connect, save typed-in settings, identify the
// controller, load its settings memory and hand over to the main loop.
#pragma once

// Where the connected program runs. The main loop installs itself here;
// it returns only in server mode, to wait for the next call.
struct CycleHooks {
    void (*mainLoop)() = nullptr;
};
extern CycleHooks cycleHooks;

// One connection: connect (in server mode, wait for a call), save typed-in
// settings, identify the controller and load its settings memory.
void connectAndIdentify();
// Never returns: the program ends through the fatal box or the exit path.
[[noreturn]] void runConnectionCycle();
