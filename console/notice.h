// What a window too small for the frame shows instead: two lines, centred
// in the window and cut to its width. Every renderer draws this one notice.
#pragma once

#include <string>
#include <vector>

namespace console {

struct NoticeLine {
    int col = 1, row = 1;  // where the text starts, 1-based in the window
    std::string text;      // never wider than the window
};

// The notice's lines for a window of cols x rows, top to bottom; a line
// that would fall below the window is left out.
std::vector<NoticeLine> too_small_notice(int cols, int rows);

// The same as the window shows it: rows rows of cols characters, blank
// where the notice is not.
std::vector<std::string> too_small_notice_rows(int cols, int rows);

}  // namespace console
