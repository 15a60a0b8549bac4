// Every unit keeps its state in one struct with its start values as member
// initialisers. A unit registers how to reset it, so that one test process
// can run the program many times, each from its start values.
#pragma once

using StateReset = void (*)();

struct ResetRegistration {
    explicit ResetRegistration(StateReset reset);
};

// Puts every registered unit back to its start values.
void resetProgramState();
