// The Info screen's panes: what each one reads from the controller and how
// it shows it on its two display lines. Pane k uses display lines 3k and
// 3k + 1 below the Info screen's display origin.
#pragma once

#include <cstdint>
#include <string_view>

struct InfoPaneState {
    // Which of a pane's two views a pass shows: the alarm or detail view
    // (1) or the other (0).
    uint8_t infoPhase = 1;
};
extern InfoPaneState infoPaneState;

// Items 0..6 Monday to Sunday, 7 "??".
extern const std::string_view WEEKDAY_NAMES;

void drawFilterPane();
void drawHeatingPane();
void drawSolarPane();
void drawSensorPane();
void drawSystemPane();
void drawBackwashPane();
void drawLevelPane();

// Alarm word in the alarm colour, back to the display colour after it.
void printAlarmWord(std::string_view text);
