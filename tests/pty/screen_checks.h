// What the pseudo-terminal tests type, and what they require the reader's
// screen to show, read back from the emulator and compared with manual.txt.
#pragma once

#include <string>

#include "console/screen.h"
#include "tests/support/vterm_screen.h"
#include "viewer/viewer.h"

namespace pty_test {

class PtySession;

// Keys as an xterm sends them.
inline const std::string UP = "\x1b[A", DOWN = "\x1b[B", PGUP = "\x1b[5~", PGDN = "\x1b[6~";
inline const std::string HOME = "\x1b[H", END = "\x1b[F", ESC = "\x1b";
inline const std::string CTRL_C = "\x03", CTRL_BACKSLASH = "\x1c", CTRL_Z = "\x1a";
// The kitty keyboard protocol's query and the device attributes request
// the reader sends a terminal ahead of its first frame, and Esc as the
// protocol's flag 1 sends it (no quiet time, so keys may follow at once).
inline const std::string QUERY = "\x1b[?u\x1b[c", ESC_KEY = "\x1b[27u";

inline constexpr int DEFAULT = console::DEFAULT_COLOUR, ANY = -1;
inline constexpr int PAGE = TEXT_AREA_ROWS;  // document rows on screen

std::string repeat(const std::string& key, int times);
// How many times what is in text from from on.
std::size_t count(const std::string& text, const std::string& what, std::size_t from = 0);

// The last top row: the manual's last row at the bottom of the page.
int last_top_row();
// Manual row n as shown from the text column to the frame's last.
std::string document_text(int n);

// Each is empty when the screen shows what is asked, else the first
// difference. Colours ANY are not looked at.
std::string cell_difference(const test_support::Emulator& t, int col, int row, char ch, int fg, int bg);
std::string run_difference(const test_support::Emulator& t, int row, int col, const std::string& text, int fg, int bg);
// Every cell right of the frame or below it blank in default colours.
std::string outside_difference(const test_support::Emulator& t);
std::string cursor_difference(const test_support::Emulator& t, int col, int row);
// The reader's frame with document row top on screen row 2, the rest of
// the window blank, and the cursor parked.
std::string page_difference(const test_support::Emulator& t, int top);
// The screen Esc leaves: the frame blank in the text colours, cursor home.
std::string final_clear_difference(const test_support::Emulator& t);
// The notice alone: its lines (as many as fit, each cut to the width) one
// under the other, each centred across the width and the pair centred
// down the height (to within a cell).
std::string notice_difference(const test_support::Emulator& t);
// The same three checks in both terminals a session feeds its bytes to,
// libvterm and xterm.js.
std::string page_difference(PtySession& s, int top);
std::string final_clear_difference(PtySession& s);
std::string notice_difference(PtySession& s);
// The terminal as the shell finds it afterwards: plain colours, autowrap
// on, scrolling over the whole window. Probes by writing, as a shell would.
std::string restored_difference(PtySession& s);  // in libvterm and in xterm.js

// The top row of the whole page on screen, or 0 when it shows none.
int shown_top(const test_support::Emulator& t);

// Whether document rows top..top+PAGE-1 are still on screen, one under the
// other from column 4, wherever the rows ended up.
bool shows_document_rows(const test_support::Emulator& t, int top);

}  // namespace pty_test
