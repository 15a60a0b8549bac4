// The controller's front panel, cell for cell, in its two colours.
#include "support/program_fixture.h"
#include "console/console.h"
#include "panel/display.h"
#include "panel/front_panel.h"

#include <string>
#include <vector>

namespace {

// Fixture with no members of its own; each test relies on ProgramTest for setup.
class FrontPanelTest : public ProgramTest {};

// Columns 2 to 37, rows 5 to 25.
const std::vector<std::string> PANEL = {
    "                                    ",
    "        ╔══════════════════╗        ",
    "        ║                  ║        ",
    "        ║                  ║        ",
    "        ╚══════════════════╝        ",
    "                                    ",
    "                                    ",
    "                                    ",
    "                                    ",
    "             ╔════════╗             ",
    "             ║        ║             ",
    "             ║  ↑ +   ║             ",
    "             ╚════════╝             ",
    " ╔════════╗  ╔════════╗  ╔════════╗ ",
    " ║        ║  ║        ║  ║        ║ ",
    " ║  Esc   ║  ║  Info  ║  ║  Enter ║ ",
    " ╚════════╝  ╚════════╝  ╚════════╝ ",
    "             ╔════════╗             ",
    "             ║        ║             ",
    "             ║  ↓ -   ║             ",
    "             ╚════════╝             ",
};

// One pass per background byte, checking the drawn glyphs against PANEL and then the attribute
// byte at chosen cells.
TEST_F(FrontPanelTest, PositionsAndColoursForBothBackgrounds) {
    struct Case {
        uint8_t background;
        uint8_t panel, frame, label;
    };
    // Bright cyan labels on bright blue; on dark grey they are white.
    for (const Case& c : {Case{9, 0x9F, 0x97, 0x9B}, Case{8, 0x8F, 0x87, 0x8F}}) {
        SCOPED_TRACE("background " + std::to_string(c.background));
        // Clears the virtual screen so the second case does not see glyphs or attributes left by
        // the first.
        virt::reset();
        // Untouched cells then hold ATTR_PLAIN, which the edge checks below rely on to prove
        // drawPanel wrote nothing outside columns 2 to 37.
        setTextAttribute(ATTR_PLAIN);
        drawPanel(c.background);

        // Column 12, row 7 lies just inside the display box's left border on its first inner row;
        // the frame spot {12, 7} below checks that same cell.
        EXPECT_EQ(displayState.originColumn, 12);
        EXPECT_EQ(displayState.originRow, 7);
        // Row r of PANEL is screen row 5 + r, read as 36 cells starting at column 2.
        for (int r = 0; r < static_cast<int>(PANEL.size()); ++r)
            EXPECT_EQ(cells(2, 5 + r, 36), PANEL[r]) << "row " << 5 + r;
        EXPECT_EQ(cells(1, 5, 1), " ") << "nothing left of the panel";
        EXPECT_EQ(attrAt(1, 5), ATTR_PLAIN);
        // Column 38 of row 20 sits right after the Enter box's closing border and blank at column
        // 37.
        EXPECT_EQ(attrAt(38, 20), ATTR_PLAIN) << "nothing right of the panel";

        struct Spot {
            int column, row;
            uint8_t attr;
        };
        const std::vector<Spot> spots = {
            {2, 5, c.panel},   {37, 25, c.panel}, {5, 12, c.panel},  // the plate
            {9, 6, c.frame},   {10, 6, c.frame},  {29, 9, c.frame},  {12, 7, c.frame},  // display box
            {15, 14, c.frame}, {3, 18, c.frame},  {36, 21, c.frame}, {24, 25, c.frame},  // key boxes
            {18, 16, c.label}, {19, 16, c.label}, {20, 16, c.label},  // ↑ +
            {18, 24, c.label}, {20, 24, c.label},                      // ↓ -
            {6, 20, c.label},  {8, 20, c.label},                       // Esc
            {30, 20, c.label}, {34, 20, c.label},                      // Enter
            {18, 20, c.label}, {19, 20, c.panel}, {21, 20, c.panel},  // I, nfo
            {19, 19, ATTR_LAMP_OFF}, {20, 19, ATTR_LAMP_OFF}, {21, 19, c.frame},  // the lamp
        };
        for (const Spot& s : spots)
            EXPECT_EQ(attrAt(s.column, s.row), s.attr) << "at " << s.column << "," << s.row;
    }
}

}  // namespace
