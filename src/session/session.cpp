// The session state and its start values.
#include "session/session.h"

#include "platform/state_reset.h"

SessionState session;
DeviceIdentity deviceIdentity;
ConnectionTimes connectionTimes;

namespace {
ResetRegistration resetSession([] {
    session = SessionState{};
    deviceIdentity = DeviceIdentity{};
    connectionTimes = ConnectionTimes{};
});
}  // namespace
