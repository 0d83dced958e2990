// The screen model as the page's rows: each row's markup, runs of cells
// in one attribute, the cursor's cell an element of its own; the model's
// row moves replayed as moves of the page's rows, so a one-row move
// rewrites one row. Kept apart from the browser so that it is tested on
// any machine.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"

namespace console {

class PageRows {
public:
    // normal: the attribute the model's default colours stand for.
    explicit PageRows(std::uint8_t normal) : normal_(normal) {}

    // Calls moved(top, bottom, count) for each row move since the last
    // call, as RowShift has them (the rows a move opens are left as they
    // were, to be rewritten), then changed(row, markup) for each row,
    // 1-based, that differs from what the page shows (every row the first
    // time). Takes the model's row moves.
    template <typename Moved, typename Changed>
    void update(Screen& screen, Moved moved, Changed changed) {
        if (!screen.shifts_lost()) {
            for (int i = 0; i < screen.shift_count(); ++i) {
                const RowShift& s = screen.shift(i);
                const int n = s.count < 0 ? -s.count : s.count;
                if (n >= s.bottom - s.top + 1) continue;  // every row moved out: all are rewritten
                shift(s.top, s.bottom, s.count);
                moved(s.top, s.bottom, s.count);
            }
        }
        screen.take_shifts();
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
    // What the page shows after its rows top..bottom move by count.
    void shift(int top, int bottom, int count);

    std::uint8_t normal_;
    std::array<std::array<Cell, SCREEN_COLS>, SCREEN_ROWS> shown_{};
    std::array<int, SCREEN_ROWS> cursor_{};  // the cursor's column on each row, 0: not there
    std::array<bool, SCREEN_ROWS> drawn_rows_{};
};

}  // namespace console
