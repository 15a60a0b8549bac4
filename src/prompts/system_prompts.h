// The System branch's prompt that the Info screen runs as well: the offer to
// reset the universal-input alarm.
#pragma once

void uniInputAlarmResetPrompt();
