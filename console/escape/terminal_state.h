// What the renderer knows a terminal to have besides its cells: the
// current colours, the cursor and the scroll region, each unknown until set.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace console {

struct Pen {
    std::uint8_t fg, bg;
    bool operator==(const Pen&) const = default;
};

struct TerminalState {
    bool pen_known = false;
    Pen pen{DEFAULT_COLOUR, DEFAULT_COLOUR};
    bool row_known = false, col_known = false;
    int col = 1, row = 1;
    bool region_known = false;
    int region_top = 1, region_bottom = SCREEN_ROWS;

    // The cursor is known to be on the row, on another row, in the column.
    bool on_row(int r) const { return row_known && r == row; }
    bool off_row(int r) const { return row_known && r != row; }
    bool at_col(int c) const { return col_known && c == col; }
};

}  // namespace console
