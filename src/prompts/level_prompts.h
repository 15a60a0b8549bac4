// The Level control branch's prompt that the Info screen runs as well: the
// offer to reset an electrode fault.
#pragma once

void electrodeFaultResetPrompt();
