// The screen model as the page's rows: each row's markup, runs of cells
// in one attribute, the cursor's cell an element of its own. Kept apart
// from the browser so that it is tested on any machine.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"

namespace console {

class PageRows {
public:
    // normal: the attribute the model's default colours stand for.
    explicit PageRows(std::uint8_t normal) : normal_(normal) {}

    // Calls changed(row, markup) for each row, 1-based, that differs from
    // what the last call showed (every row the first time).
    template <typename Changed>
    void update(const Screen& screen, Changed changed) {
        for (int r = 1; r <= SCREEN_ROWS; ++r) {
            const int cursor = screen.cursor_row() == r ? screen.cursor_col() : 0;
            if (!fresh(screen, r, cursor)) continue;
            changed(r, markup(screen, r, cursor));
        }
    }

    // A row's markup: spans with classes f<fg> and b<bg> in hex, the
    // cursor's with the class cursor too; &, < and > escaped.
    std::string markup(const Screen& screen, int row, int cursor_col) const;

private:
    // False when the row is as last shown; otherwise notes it as shown.
    bool fresh(const Screen& screen, int row, int cursor_col);

    std::uint8_t normal_;
    std::array<std::array<Cell, SCREEN_COLS>, SCREEN_ROWS> shown_{};
    std::array<int, SCREEN_ROWS> cursor_{};  // the cursor's column on each row, 0: not there
    std::array<bool, SCREEN_ROWS> drawn_rows_{};
};

}  // namespace console
