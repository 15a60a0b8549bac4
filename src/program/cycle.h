// The connection cycle: connect, save typed-in settings, identify the
// controller, load its settings memory and hand over to the main loop.
#pragma once

// One connection: connect (in server mode, wait for a call), save typed-in
// settings, identify the controller and load its settings memory.
void connectAndIdentify();
// Never returns: the program ends through the fatal box or the exit path.
[[noreturn]] void runConnectionCycle();
