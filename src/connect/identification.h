// Identification of the connected controller; its identity and the
// connection times live in the session state.
#pragma once

#include "session/session.h"

// Identifies the controller after a connection and loads its settings memory.
void identifyDevice();
