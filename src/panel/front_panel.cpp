// drawPanel: the controller's front panel on the console.
#include "panel/front_panel.h"

#include "console/console.h"
#include "panel/display.h"

void drawPanel(uint8_t background) {
    // The high nibble is the background and the low nibble is colour 15, so background 9 gives
    // 0x9F.
    const uint8_t panel = static_cast<uint8_t>(background * 16 + 15);
    // Bright cyan labels do not read on dark grey.
    const uint8_t label = static_cast<uint8_t>(background * 16 + (background == 8 ? 15 : 11));
    setLcdOrigin(PANEL_DISPLAY_COLUMN, PANEL_DISPLAY_ROW);
    const int x = PANEL_DISPLAY_COLUMN;
    const int y = PANEL_DISPLAY_ROW;

    setTextAttribute(panel);
    // Blanks a 36-column, 21-row area from two rows above to eighteen rows below the display
    // origin, which overwrites any panel drawn before.
    for (int row = y - 2; row <= y + 18; ++row) {
        gotoXY(x - 10, row);
        repeatChar(' ', 36);
    }
    // Every box is placed relative to the display origin, so moving PANEL_DISPLAY_COLUMN or
    // PANEL_DISPLAY_ROW moves them all; the lamp has its own position.
    drawFrame(x - 3, y - 1, 16, 2);   // display
    drawFrame(x + 2, y + 7, 6, 2);    // up
    drawFrame(x + 2, y + 11, 6, 2);   // Info
    drawFrame(x + 2, y + 15, 6, 2);   // down
    drawFrame(x - 10, y + 11, 6, 2);  // Esc
    drawFrame(x + 14, y + 11, 6, 2);  // Enter

    setTextAttribute(ATTR_LAMP_OFF);
    gotoXY(PANEL_LAMP_COLUMN, PANEL_LAMP_ROW);
    consoleWrite("  ");

    setTextAttribute(label);
    gotoXY(x + 6, y + 9);
    consoleWrite("\x18 +");
    gotoXY(x + 6, y + 17);
    consoleWrite("\x19 -");
    gotoXY(x - 6, y + 13);
    consoleWrite("Esc");
    gotoXY(x + 18, y + 13);
    consoleWrite("Enter");
    gotoXY(x + 6, y + 13);
    consoleWrite("I");
    setTextAttribute(panel);
    consoleWrite("nfo");
}
