// The Info screen's panes: what each one reads from the controller and how
// it shows it on its two display lines. Pane k uses display lines 3k and
// 3k + 1 below the Info screen's display origin.
#pragma once

#include "monitor/monitor_state.h"

#include <cstdint>
#include <string_view>

void drawFilterPane();
void drawHeatingPane();
void drawSolarPane();
void drawSensorPane();
void drawSystemPane();
void drawBackwashPane();
void drawLevelPane();

// Alarm word in the alarm colour, back to the display colour after it.
void printAlarmWord(std::string_view text);
