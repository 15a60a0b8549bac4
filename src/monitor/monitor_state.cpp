// The monitor's shared state and its start values.
#include "monitor/monitor_state.h"

#include "platform/state_reset.h"

MonitorState monitorState;
InfoPaneState infoPaneState;
const std::string_view WEEKDAY_NAMES = "Mo_Di_Mi_Do_Fr_Sa_So_??~Mo_Tu_We_Th_Fr_Sa_Su_??";

namespace {
ResetRegistration resetMonitorState([] { monitorState = MonitorState{}; });
ResetRegistration resetInfoPanes([] { infoPaneState = InfoPaneState{}; });
}  // namespace
