// The monitor's shared state and its start values.
#include "monitor/monitor_state.h"

#include "platform/state_reset.h"

MonitorState monitorState;

namespace {
ResetRegistration resetMonitorState([] { monitorState = MonitorState{}; });
}  // namespace
