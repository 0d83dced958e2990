// The DOS frame diff: against video memory itself, so the program keeps no
// second copy of the screen, and only what changed costs a write.
#include "console/cells/video_render.h"

#include "console/cells/attribute.h"

namespace console {

std::uint16_t VideoRenderer::cell_of(const Cell& cell) const {
    // The character as it is: the adapter shows every code page 437 glyph.
    return static_cast<std::uint16_t>(attribute_of(cell, normal_) << 8 | cell.ch);
}

void VideoRenderer::render(Screen& screen, TextVideo& video) {
    // A move that keeps rows is one block move of video memory; the rows
    // it opens are left to the diff below, which writes them anyway.
    if (!screen.shifts_lost()) {
        for (int i = 0; i < screen.shift_count(); ++i) {
            const RowShift& s = screen.shift(i);
            const int n = s.count > 0 ? s.count : -s.count, kept = s.bottom - s.top + 1 - n;
            if (kept <= 0) continue;
            const int top = (s.top - 1) * SCREEN_COLS;
            if (s.count > 0) video.move(top, top + n * SCREEN_COLS, kept * SCREEN_COLS);
            else video.move(top + n * SCREEN_COLS, top, kept * SCREEN_COLS);
        }
    }
    screen.take_shifts();

    std::uint16_t shown[SCREEN_COLS], wanted[SCREEN_COLS];
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        const int at = (r - 1) * SCREEN_COLS;
        video.read(at, SCREEN_COLS, shown);
        int first = -1, last = -1;
        for (int c = 0; c < SCREEN_COLS; ++c) {
            wanted[c] = cell_of(screen.at(c + 1, r));
            if (wanted[c] == shown[c]) continue;
            if (first < 0) first = c;
            last = c;
        }
        if (first >= 0) video.write(at + first, last - first + 1, wanted + first);
    }

    const int col = screen.cursor_col(), row = screen.cursor_row();
    if (cursor_known_ && col == cur_col_ && row == cur_row_) return;
    video.set_cursor(col, row);
    cursor_known_ = true;
    cur_col_ = col;
    cur_row_ = row;
}

}  // namespace console
