// uniInputAlarmResetPrompt: asks only while the alarm is active and its
// reset is not blocked.
#include "prompts/system_prompts.h"

#include "link/command.h"
#include "link/transactions.h"
#include "prompts/reset_prompt.h"
#include "panel/display.h"
#include "panel/tones.h"

namespace {
constexpr uint8_t REG_RESET_BLOCK = 28;   // high byte bit 1
constexpr uint8_t REG_UNI_INPUT = 167;    // high byte bit 6
constexpr uint8_t CMD_RESET_UNI_INPUT_ALARM = 0x35;

bool resetBlocked() { return (readRegister(REG_RESET_BLOCK) >> 8) & 0x02; }
bool alarmActive() { return (readRegister(REG_UNI_INPUT) >> 8) & 0x40; }
bool alarmCleared() { return !alarmActive(); }
}  // namespace

void uniInputAlarmResetPrompt() {
    discardPendingKey();
    if (resetBlocked() || !alarmActive()) return;
    const std::string question = lcd("\fUniEingang Alarm\nReset ? \bJa\b  ~\fUniInput Alarm\nreset ? \byes\b");
    if (askReset(question, 8, alarmCleared) != ResetAnswer::Yes) return;
    if (resetBlocked()) toneDiscard();
    else sendCommand(CMD_RESET_UNI_INPUT_ALARM, 0);
}
