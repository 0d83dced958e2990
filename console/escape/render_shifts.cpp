// The model's row shifts replayed as terminal scrolls, each only where it
// leaves enough fewer cells to paint to pay for itself.
#include "console/escape/render.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/escape/sequences.h"

namespace console {
namespace {

// What the shadow holds where the terminal's cells are not known: no cell
// of the model has these colours, so every one of them is painted.
constexpr std::uint8_t UNKNOWN_COLOUR = 0xFE;
constexpr Cell UNKNOWN_CELL{' ', UNKNOWN_COLOUR, UNKNOWN_COLOUR};

// A shift is replayed only when it leaves more than this many cells fewer
// to paint: a scroll region (up to 7 bytes), the move to its margin (up to
// 5) and the scroll itself (1 to 4) cost about that much, and a painted
// cell about a byte.
constexpr int SCROLL_BYTES = 12;

// Reverse index: at the top margin, scrolls the region down a line.
constexpr const char* REVERSE_INDEX = "\x1bM";

}  // namespace

int Renderer::paint_bytes(const Screen& screen, int top, int bottom) const {
    // About a byte a differing cell, but a row's differing blank tail
    // costs no more than its erase.
    int n = 0;
    for (int r = top; r <= bottom; ++r) {
        if (row_shown(screen, r)) continue;
        const int tail = blank_tail(screen, r);
        int in_tail = 0;
        for (int c = 1; c <= SCREEN_COLS; ++c) {
            if (screen.at(c, r) == shadow_[r - 1][c - 1]) continue;
            if (c < tail) ++n;
            else ++in_tail;
        }
        n += std::min(in_tail, tail_erase_bytes(tail));
    }
    return n;
}

void Renderer::replay_shifts(const Screen& screen, std::string& out) {
    for (int i = 0; i < screen.shift_count(); ++i) {
        const RowShift& s = screen.shift(i);
        if (std::abs(s.count) > s.bottom - s.top) continue;  // everything moved out: painting is cheaper
        // Terminals differ on the colours of the lines a scroll opens: some
        // take the current background, others (kitty, pyte) their default.
        // With the default colours current they agree, which a window wider
        // than the frame needs, or columns past 80 would take a colour.
        // Otherwise the opened lines are unknown and painted whole.
        const Pen plain{DEFAULT_COLOUR, DEFAULT_COLOUR};
        const bool plain_pen = cols_ != SCREEN_COLS || (term_.pen_known && term_.pen == plain);
        if (!shift_shadow(screen, s, plain_pen ? Cell{} : UNKNOWN_CELL)) continue;
        set_region(s.top, s.bottom, out);
        if (plain_pen) set_pen(plain, out);
        scroll(s, out);
    }
}

bool Renderer::shift_shadow(const Screen& screen, const RowShift& s, const Cell& opened) {
    return shift_if_it_pays(shadow_, before_, s, opened, SCROLL_BYTES,
                            [&](int top, int bottom) { return paint_bytes(screen, top, bottom); });
}

void Renderer::set_region(int top, int bottom, std::string& out) {
    if (term_.region_known && term_.region_top == top && term_.region_bottom == bottom) return;
    csi(out, 'r', top, bottom);
    term_.region_known = true;
    term_.region_top = top;
    term_.region_bottom = bottom;
    term_.row_known = term_.col_known = true;  // setting the region homes the cursor
    term_.col = term_.row = 1;
}

void Renderer::scroll(const RowShift& s, std::string& out) {
    const int n = std::abs(s.count);
    const bool up = s.count > 0;  // rows moving up open lines at the bottom
    const int opened = up ? s.bottom - n + 1 : s.top;  // the first line opened
    // Rows moving up: line feeds at the bottom margin, which leave the
    // cursor at column 1 of the last line opened; or a line delete at the
    // top margin. Rows moving down: reverse indexes at the top margin,
    // which keep the cursor where it is; or a line insert. Terminals differ
    // on the column after a line delete or insert.
    std::string by_index, by_line_op;
    motion(1, up ? s.bottom : s.top, by_index);
    for (int i = 0; i < n; ++i) by_index += up ? "\n" : REVERSE_INDEX;
    motion(term_.col_known ? term_.col : 1, s.top, by_line_op);
    csi(by_line_op, up ? 'M' : 'L', n);
    // Painting goes on at column 1 of the first line opened (all of it, if
    // its colours are unknown): count the move there after each way.
    const std::size_t after_index = up && n > 1 ? csi_bytes(n - 1) : 0;
    const std::size_t after_line_op = up ? 3 + digits(opened) : 1;
    if (by_index.size() + after_index <= by_line_op.size() + after_line_op) {
        out += by_index;
        term_.col_known = true;
        term_.col = 1;
        term_.row = up ? s.bottom : s.top;
    } else {
        out += by_line_op;
        term_.col_known = false;
        term_.row = s.top;
    }
    term_.row_known = true;
}

}  // namespace console
