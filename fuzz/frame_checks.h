// What the viewer fuzz target checks: the model against the manual's own
// text, and libvterm's screen against the model. Each check aborts through
// fail() with a message that names the cell or the state that is wrong.
#pragma once

#include "console/screen.h"
#include "tests/support/vterm_screen.h"

namespace fuzz_checks {

// Between two key dispatches: 1 <= top_row <= last_top, last_top the
// manual's rows less a text area, the text area showing top_row, and the
// model the frame painted fresh from manual.txt at top_row with the cursor
// parked on the key-help row.
void check_between_keys(const console::Screen& screen);

// After the viewer has left: the model is blank in the text colours (down
// to the last text row only when Esc was read with Up behind it, which
// leaves the window over the bar and the text area, and the key-help bar
// below it).
void check_left(const console::Screen& screen);

// After a frame: the terminal shows exactly the model (cursor included
// when asked), with blanks outside the frame; in a window too small for
// the frame, the notice naming the window's size. Only the cells that the
// emulator or the model changed since the last check are read: every
// other cell was equal then and is the same on both sides now (a cell
// libvterm moved is known by where it came from).
void check_terminal(test_support::VtermScreen& term, const console::Screen& screen, bool too_small,
                    bool check_cursor);

}  // namespace fuzz_checks
