// The cached controller status and its start values.
#include "session/controller_status.h"

#include "platform/state_reset.h"

ControllerStatus controllerStatus;

namespace {
ResetRegistration resetControllerStatus([] { controllerStatus = ControllerStatus{}; });
}  // namespace
