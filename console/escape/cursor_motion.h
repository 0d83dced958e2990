// The cheapest bytes that take a terminal's cursor from where it is known
// to be to a cell: eight rules, each used only where what it starts from is
// known, the shortest of those that apply chosen.
#pragma once

#include <string>

#include "console/escape/terminal_state.h"
#include "console/screen.h"

namespace console {

// Unchanged cells between two changed ones in the same colours are
// written again rather than skipped while there are at most this many:
// three cells cost 3 bytes, the shortest skip over them ("\x1b[3C") 4.
constexpr int MAX_GAP = 3;

// The bytes from the cursor to (col, row) into s, nothing when it is
// there; shown is what the terminal shows on that row (the motion may
// write its cells again rather than skip them).
void cursor_motion(const TerminalState& t, const Cell* shown, int col, int row, std::string& s);

}  // namespace console
