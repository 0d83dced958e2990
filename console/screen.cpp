// Each console operation's exact effect on the cell model. Row moves are
// noted so the renderer can replay them as terminal scrolls.
#include "console/screen.h"

namespace console {

Screen::Screen() { set_mode(); }

void Screen::set_mode() {
    fg_ = DEFAULT_COLOUR;
    bg_ = DEFAULT_COLOUR;
    window(1, 1, SCREEN_COLS, SCREEN_ROWS);
}

void Screen::window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > SCREEN_COLS || bottom > SCREEN_ROWS || left > right ||
        top > bottom)
        return;
    win_left_ = left;
    win_top_ = top;
    win_right_ = right;
    win_bottom_ = bottom;
    cur_col_ = 1;
    cur_row_ = 1;
}

void Screen::go_to(int col, int row) {
    if (col < 1 || row < 1 || col > win_right_ - win_left_ + 1 || row > win_bottom_ - win_top_ + 1)
        return;
    cur_col_ = col;
    cur_row_ = row;
}

void Screen::clear() {
    for (int r = win_top_; r <= win_bottom_; ++r)
        for (int c = win_left_; c <= win_right_; ++c) cells_[r - 1][c - 1] = blank();
    cur_col_ = 1;
    cur_row_ = 1;
}

void Screen::clear_eol() {
    int r = cursor_row();
    for (int c = cursor_col(); c <= win_right_; ++c) cells_[r - 1][c - 1] = blank();
}

void Screen::line_feed() {
    if (cursor_row() < win_bottom_) {
        ++cur_row_;
        return;
    }
    shift_rows(win_top_, win_bottom_, 1);
}

void Screen::write(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            line_feed();
            continue;
        }
        cells_[cursor_row() - 1][cursor_col() - 1] = Cell{static_cast<std::uint8_t>(*p), fg_, bg_};
        if (cursor_col() < win_right_) {
            ++cur_col_;
        } else {
            cur_col_ = 1;
            line_feed();
        }
    }
}

void Screen::insert_row() { shift_rows(cursor_row(), win_bottom_, -1); }

void Screen::delete_row() { shift_rows(cursor_row(), win_bottom_, 1); }

void Screen::set_fg(int colour) { fg_ = static_cast<std::uint8_t>(colour & 15); }

void Screen::set_bg(int colour) { bg_ = static_cast<std::uint8_t>(colour & 7); }

void Screen::shift_rows(int top, int bottom, int count) {
    const Cell fill = blank();
    shift_block(
        top, bottom, count,
        [&](int to, int from) {
            for (int c = win_left_; c <= win_right_; ++c) cells_[to - 1][c - 1] = cells_[from - 1][c - 1];
        },
        [&](int r) {
            for (int c = win_left_; c <= win_right_; ++c) cells_[r - 1][c - 1] = fill;
        });
    note_shift(top, bottom, count);
}

void Screen::note_shift(int top, int bottom, int count) {
    // A terminal can only move whole lines, so a window narrower than the
    // screen leaves the move to the ordinary cell diff.
    if (win_left_ != 1 || win_right_ != SCREEN_COLS || shifts_lost_) return;
    if (shift_count_ > 0) {
        RowShift& last = shifts_[shift_count_ - 1];
        if (last.top == top && last.bottom == bottom && last.fill == blank() &&
            (last.count > 0) == (count > 0)) {
            last.count += count;
            return;
        }
    }
    if (shift_count_ == MAX_SHIFTS) {
        shifts_lost_ = true;
        shift_count_ = 0;
        return;
    }
    shifts_[shift_count_++] = RowShift{top, bottom, count, blank()};
}

void Screen::take_shifts() {
    shift_count_ = 0;
    shifts_lost_ = false;
}

}  // namespace console
