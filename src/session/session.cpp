// The session state and its start values.
#include "session/session.h"

#include "platform/state_reset.h"

#include <algorithm>

SessionState session;
DeviceIdentity deviceIdentity;
ConnectionTimes connectionTimes;

std::string deviceNameOf(const std::string& text) {
    constexpr size_t NAME_LENGTH = 8;
    // With no NUL, find gives npos and the length is 8: "ABCDEFGHIJ" gives "ABCDEFGH", "AB\0CD"
    // gives "AB", and shorter text comes back whole.
    return text.substr(0, std::min(text.find('\0'), NAME_LENGTH));
}

namespace {
ResetRegistration resetSession([] {
    // Default members restore the start values, such as firmware 14 and no open port.
    session = SessionState{};
    deviceIdentity = DeviceIdentity{};
    connectionTimes = ConnectionTimes{};
});
}  // namespace
