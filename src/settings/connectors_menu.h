// The "Anschlussklemmen" entry of the System menu: the universal input and
// output terminals, whether a solar heater is connected, and the dosing input.
#pragma once

void runConnectorsMenu();
