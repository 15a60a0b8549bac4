// The controller's tone patterns. They play under the conditions of the
// key-sound setting; on the console they make no sound.
#pragma once

void toneClick();
void toneHotkey();
void toneConfirm();
void toneChanged();
void toneLeave();
void toneStored();
void toneCancel();
void toneDiscard();
void toneAlarm();
