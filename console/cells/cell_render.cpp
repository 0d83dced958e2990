// The frame diff for a cell console: row moves replayed as block moves,
// then the rows that differ written as rectangles, the cursor set only
// when it moves.
#include "console/cells/cell_render.h"

#include <algorithm>
#include <cstdlib>

#include "console/cells/attribute.h"
#include "console/notice.h"

namespace console {
namespace {

// A shadow cell no console cell can equal: what the console shows is unknown.
constexpr ConsoleCell UNKNOWN{0xFFFF, 0xFFFF};

}  // namespace

ConsoleCell CellRenderer::cell_of(const Cell& cell) const {
    return ConsoleCell{static_cast<std::uint16_t>(static_cast<unsigned char>(shown_char(cell.ch))),
                       attribute_of(cell, static_cast<std::uint8_t>(normal_))};
}

void CellRenderer::set_window(const CellRect& window) {
    if (window == window_) return;
    window_ = window;
    invalidate();
}

void CellRenderer::invalidate() {
    valid_ = false;
    notice_shown_ = false;
    cursor_.forget();
}

int CellRenderer::last_row() const { return window_.top + std::min(window_.height(), SCREEN_ROWS) - 1; }

void CellRenderer::cursor_to(int col, int row, CellConsole& con) {
    if (cursor_.moves_to(col, row)) con.set_cursor(col, row);
}

void CellRenderer::blank(const CellRect& rect, CellConsole& con) {
    if (rect.empty()) return;
    cells_.assign(static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()), ConsoleCell{' ', normal_});
    con.write(rect, cells_.data());
}

void CellRenderer::blank_around_frame(CellConsole& con) {
    const CellRect f = frame();
    blank({f.right + 1, window_.top, window_.right, window_.bottom}, con);
    blank({window_.left, f.bottom + 1, f.right, window_.bottom}, con);
    notices_.clear();  // each lay inside a window, and what shows of it now is blank
}

void CellRenderer::notice(CellConsole& con) {
    if (notice_shown_) return;
    notice_shown_ = true;
    valid_ = false;
    const int cols = window_.width(), rows = window_.height();
    cells_.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), ConsoleCell{' ', normal_});
    int end_col = 1, end_row = 1;
    for (const NoticeLine& line : too_small_notice(cols, rows)) {
        for (std::size_t i = 0; i < line.text.size(); ++i)
            cells_[static_cast<std::size_t>((line.row - 1) * cols + line.col - 1) + i].ch =
                static_cast<unsigned char>(line.text[i]);
        end_col = std::min(cols, line.col + static_cast<int>(line.text.size()));
        end_row = line.row;
    }
    con.write(window_, cells_.data());
    if (std::find(notices_.begin(), notices_.end(), window_) == notices_.end()) notices_.push_back(window_);
    cursor_.forget();
    cursor_to(window_.left + end_col - 1, window_.top + end_row - 1, con);
}

void CellRenderer::render(Screen& screen, CellConsole& con) { render_steps(*this, screen, con); }

void CellRenderer::start_fresh(CellConsole& con) {
    blank_around_frame(con);  // the frame itself is written whole below
    for (Row& row : shadow_) row.fill(UNKNOWN);
    valid_ = true;
}

void CellRenderer::park_cursor(int col, int row, CellConsole& con) {
    cursor_to(window_.left + col - 1, window_.top + row - 1, con);
}

void CellRenderer::finish(Screen& screen, CellConsole& con) {
    render(screen, con);
    if (!too_small()) return;
    clear_notices(con);
    invalidate();
    cursor_to(window_.left, window_.top, con);
}

void CellRenderer::clear_notices(CellConsole& con) {
    // Only what shows in the window now: cells a resize moved out of it
    // may hold something else by then (a console reflows its buffer).
    for (const CellRect& n : notices_)
        blank({std::max(n.left, window_.left), std::max(n.top, window_.top), std::min(n.right, window_.right),
               std::min(n.bottom, window_.bottom)},
              con);
    notices_.clear();
}

int CellRenderer::differing(const Screen& screen, int top, int bottom) const {
    int n = 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = 1; c <= SCREEN_COLS; ++c) n += !(cell_of(screen.at(c, r)) == shadow_[r - 1][c - 1]);
    return n;
}

void CellRenderer::replay_shifts(const Screen& screen, CellConsole& con) {
    for (int i = 0; i < screen.shift_count(); ++i) {
        const RowShift& s = screen.shift(i);
        const int n = std::abs(s.count);
        if (n >= s.bottom - s.top + 1) continue;  // everything moved out: writing is as cheap
        const ConsoleCell fill = cell_of(s.fill);
        // Move the shadow the same way; keep the move only when it spares
        // writing at least a row's worth of cells.
        if (!shift_if_it_pays(shadow_, before_, s, fill, SCREEN_COLS - 1,
                              [&](int top, int bottom) { return differing(screen, top, bottom); }))
            continue;
        const CellRect f = frame();
        if (!con.scroll({f.left, f.top + s.top - 1, f.right, f.top + s.bottom - 1}, s.count, fill))
            shadow_ = before_;  // the rows are written instead
    }
}

bool CellRenderer::row_differs(const Screen& screen, int row, int& first, int& last) const {
    first = 0;
    for (int c = 1; c <= SCREEN_COLS; ++c) {
        if (cell_of(screen.at(c, row)) == shadow_[row - 1][c - 1]) continue;
        if (!first) first = c;
        last = c;
    }
    return first != 0;
}

void CellRenderer::paint(const Screen& screen, CellConsole& con) {
    // Rows that differ, taken in runs: each run is one rectangle as wide
    // as the changes in any of its rows. A few unchanged rows inside a run
    // are written again rather than cost a call of their own.
    constexpr int MAX_GAP_ROWS = 3;
    int first = 0, last = 0;
    for (int r = 1; r <= SCREEN_ROWS;) {
        if (!row_differs(screen, r, first, last)) {
            ++r;
            continue;
        }
        const int top = r;
        int left = first, right = last, bottom = r;
        for (++r; r <= SCREEN_ROWS && r - bottom <= MAX_GAP_ROWS + 1; ++r) {
            if (!row_differs(screen, r, first, last)) continue;
            left = std::min(left, first);
            right = std::max(right, last);
            bottom = r;
        }
        r = bottom + 1;
        cells_.clear();
        for (int row = top; row <= bottom; ++row)
            for (int c = left; c <= right; ++c) {
                const ConsoleCell cell = cell_of(screen.at(c, row));
                cells_.push_back(cell);
                shadow_[row - 1][c - 1] = cell;
            }
        const CellRect f = frame();
        con.write({f.left + left - 1, f.top + top - 1, f.left + right - 1, f.top + bottom - 1}, cells_.data());
    }
}

}  // namespace console
