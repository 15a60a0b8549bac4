// The connected program: the hotkey bar, the Info screen after every
// connection, the main menu for as long as the program lives with its
// dispatch into the branches, and the exit question.
#pragma once

// Returns only in server mode, once the call's Info screen is done.
void runMainLoop();
void drawHotkeyBar();
// Ends the program on "Ja"; returns on anything else.
void confirmExit();
