// The too-small notice: its wording and its place in the window.
#include "console/notice.h"

#include <algorithm>

#include "console/screen.h"

namespace console {

std::vector<NoticeLine> too_small_notice(int cols, int rows) {
    const std::string texts[] = {
        "The manual needs a window of at least " + std::to_string(SCREEN_COLS) + "x" + std::to_string(SCREEN_ROWS) + ".",
        "This window is " + std::to_string(cols) + "x" + std::to_string(rows) + ".",
    };
    std::vector<NoticeLine> lines;
    int row = std::max(1, (rows - 2) / 2 + 1);
    for (const std::string& text : texts) {
        if (row > rows) break;
        NoticeLine line;
        line.text = text.substr(0, static_cast<std::size_t>(std::max(0, cols)));
        line.col = (cols - static_cast<int>(line.text.size())) / 2 + 1;
        line.row = row++;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> too_small_notice_rows(int cols, int rows) {
    std::vector<std::string> shown(static_cast<std::size_t>(std::max(0, rows)),
                                   std::string(static_cast<std::size_t>(std::max(0, cols)), ' '));
    for (const NoticeLine& line : too_small_notice(cols, rows))
        shown[static_cast<std::size_t>(line.row - 1)].replace(static_cast<std::size_t>(line.col - 1), line.text.size(),
                                                              line.text);
    return shown;
}

}  // namespace console
