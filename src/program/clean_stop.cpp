// stopCleanly and its installation.
#include "program/clean_stop.h"

#include "connect/connection.h"
#include "link/packet.h"
#include "monitor/log_file.h"
#include "platform/platform.h"
#include "session/session.h"

#include <string>

namespace {
// The numbers are the POSIX ones; only the POSIX backend asks for a stop.
std::string signalName(int signal) {
    switch (signal) {
        case 1: return "SIGHUP";
        case 2: return "SIGINT";
        case 15: return "SIGTERM";
        default: return "Signal " + std::to_string(signal);
    }
}
}  // namespace

void installCleanStop() { setStopProcedure(stopCleanly); }

void stopCleanly(int signal) {
    // First, so that the journal says why even if the hang-up fails.
    reportHeadless("beendet durch " + signalName(signal));
    if (logOpen()) closeLog();
    if (session.portHandle != NO_PORT) {
        if (linkState.modemLink) hangUpModem();
        closePort(session.portHandle);
        session.portHandle = NO_PORT;
    }
    endProgram(128 + signal);
}
