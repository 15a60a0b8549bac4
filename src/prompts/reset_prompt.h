// The yes/no loop the three alarm-reset prompts share: an up/down step
// toggles the answer, a key ends the prompt, and the prompt gives up by
// itself once its alarm has cleared.
#pragma once

#include <cstdint>
#include <string_view>

enum class ResetAnswer { Yes, Other };

// Shows question (yes preselected). noColumn is where "Nein" goes on line 2.
// alarmCleared is asked on every turn after the periodic tasks ran; when it
// says so the prompt ends as with Esc. Yes only for Enter on "yes".
ResetAnswer askReset(std::string_view question, uint8_t noColumn, bool (*alarmCleared)());
// A key typed before the prompt does not answer it.
void discardPendingKey();
