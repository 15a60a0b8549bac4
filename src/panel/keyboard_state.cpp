// Keyboard and menu state.
#include "panel/keyboard_state.h"

#include "platform/state_reset.h"

KeyboardState keyboardState;

namespace {
ResetRegistration resetKeyboardState([] { keyboardState = KeyboardState{}; });
}  // namespace
