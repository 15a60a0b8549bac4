// Records every tone pattern the program plays.
#include "support/tone_log.h"

#include "platform/state_reset.h"
#include "panel/tones.h"

ToneLog toneLog;

namespace {
void record(const char* name, uint32_t length) {
    toneLog.played.push_back(name);
    toneLog.totalLength += length;
}

ResetRegistration resetToneLog([] {
    toneLog = ToneLog{};
    setToneListener(record);
});
}  // namespace
