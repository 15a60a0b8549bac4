// The controller's tone patterns. They play under the conditions of the
// key-sound setting; on the console they make no sound.
#pragma once

#include <cstdint>

// Who hears the patterns: nobody in the program (the console is silent), a
// recorder in the tests. Name of the pattern and its total length.
using ToneListener = void (*)(const char* name, uint32_t length);
void setToneListener(ToneListener listener);

void toneClick();
void toneHotkey();
void toneConfirm();
void toneChanged();
void toneLeave();
void toneStored();
void toneCancel();
void toneDiscard();
void toneAlarm();
