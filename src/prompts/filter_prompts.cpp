// The motor current display and the motor-protection reset prompt.
#include "prompts/filter_prompts.h"

#include "link/command.h"
#include "link/transactions.h"
#include "session/controller_status.h"
#include "prompts/reset_prompt.h"
#include "panel/display.h"
#include "panel/keyboard.h"

namespace {
constexpr uint8_t CMD_RESET_MOTOR_PROTECTION = 0x12;
constexpr uint8_t MOTOR_ALARM = 0x30;  // relay fault or motor protection tripped
constexpr uint8_t MOTOR_FACTOR = 0;    // settings byte of clock address 8

bool motorAlarmCleared() { return (controllerStatus.statusFlags & MOTOR_ALARM) == 0; }
}  // namespace

void showMotorCurrent(uint16_t raw) {
    // Below 256 no current flows: 0.0, not the rounding offset alone.
    unsigned tenths = 0;
    if (raw >= 256) {
        const unsigned f = settingsMemory.settingsBytes[MOTOR_FACTOR];
        unsigned c = raw > 8191 ? (raw >> 8) * f / 100 : (raw >> 6) * f / 400;
        c += 5;
        if (c > 255) c = 255;
        tenths = (29 * c + 25) / 50;
    }
    printTenths(static_cast<uint8_t>(tenths));
    putLcdChar('A');
}

void motorProtectionResetPrompt() {
    discardPendingKey();
    const bool notAdjusted = (readRegister(25) >> 8) == 1;
    waitKey(notAdjusted ? lcd("\fMotorschutz ist\nnicht justiert!~\fMotorprotection\nis not adjusted!")
                        : lcd("\fMotorschutz hat\nausgelöst~\fMotorprotection\ngot activated"));
    const std::string question = lcd("\fMotorschutz\nReset ? \bJa\b  ~\fMotorprotection\nreset ? \byes\b");
    if (askReset(question, notAdjusted ? 12 : 8, motorAlarmCleared) == ResetAnswer::Yes)
        sendCommand(CMD_RESET_MOTOR_PROTECTION, 0);
}
