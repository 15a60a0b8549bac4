// The controller's tone patterns. The console has no tone generator: a tone
// only takes its turn and makes no sound, as on the controller's terminal
// program. A listener installed by the tests hears which ones played.
#include "panel/tones.h"

#include "link/transactions.h"

#include <initializer_list>

namespace {
// Test wiring, not program state: it survives the reset between runs.
ToneListener listener = nullptr;

// A pause has a length of 0 pitch.
struct Step {
    uint8_t pitch;
    uint8_t length;
};

bool keySoundsOn() { return (settingsMemory.displaySettings & 0x18) == 0x08; }
bool alarmSoundOn() { return (settingsMemory.displaySettings & 0x18) != 0; }

void playPattern(const char* name, std::initializer_list<Step> steps) {
    uint32_t duration = 0;
    for (const Step& s : steps) duration += s.length;
    if (listener) listener(name, duration);
}

void playIf(bool on, const char* name, std::initializer_list<Step> steps) {
    if (on) playPattern(name, steps);
}
}  // namespace

void setToneListener(ToneListener l) { listener = l; }

void toneClick() { playIf(keySoundsOn(), "click", {{15, 10}, {0, 5}}); }
void toneHotkey() { playIf(keySoundsOn(), "hotkey", {{100, 50}, {0, 5}, {10, 100}, {0, 5}, {100, 50}}); }
void toneConfirm() { playIf(keySoundsOn(), "confirm", {{100, 50}, {0, 10}, {10, 100}}); }
void toneChanged() {
    playIf(keySoundsOn(), "changed", {{50, 100}, {0, 30}, {50, 100}, {0, 30}, {15, 255}, {15, 255}});
}
void toneLeave() { playIf(keySoundsOn(), "leave", {{15, 80}, {0, 25}, {100, 70}}); }
void toneStored() {
    playIf(keySoundsOn(), "stored", {{20, 50}, {0, 25}, {10, 20}, {0, 10}, {10, 20}, {0, 10}, {10, 20}});
}
void toneCancel() { playIf(keySoundsOn(), "cancel", {{100, 30}}); }
void toneDiscard() { playIf(keySoundsOn(), "discard", {{200, 60}, {0, 30}, {200, 60}}); }
void toneAlarm() {
    playIf(alarmSoundOn(), "alarm",
           {{50, 10}, {45, 10}, {40, 10}, {35, 10}, {30, 10}, {25, 10}, {20, 10}, {15, 10}, {10, 10}});
}
