// Each console operation's exact effect on the cell model. Row moves are
// noted so the renderer can replay them as terminal scrolls.
#include "console/screen.h"

#include <cstddef>

namespace console {
namespace {

#if QDOC_VIDEO_CELLS
// The DOS build's cells are video words, moved and filled with string
// instructions (ES is DS in a .COM, the direction flag kept clear): a loop
// of single cells costs several times more on a slow machine.

unsigned offset_of(const void* p) { return reinterpret_cast<unsigned>(p); }

// n copies of fill from p on, two cells a step.
void fill_cells(Cell* p, int n, Cell fill) {
    std::uint16_t word;
    __builtin_memcpy(&word, &fill, sizeof word);
    unsigned di = offset_of(p), pairs = static_cast<unsigned>(n) >> 1;
    asm volatile("rep stosl\n\ttestb $1, %b3\n\tjz 1f\n\tstosw\n1:"
                 : "+D"(di), "+c"(pairs)
                 : "a"(word * 0x10001u), "q"(static_cast<unsigned>(n))
                 : "cc", "memory");
}

// n cells from from to to; the ranges may overlap. Two cells a step where
// n is even, as it is for whole rows.
void move_cells(Cell* to, const Cell* from, int n) {
    unsigned si = offset_of(from), di = offset_of(to), count = static_cast<unsigned>(n);
    const bool pairs = !(count & 1);
    const unsigned step = pairs ? 4 : 2;
    if (pairs) count >>= 1;
    if (di > si) {  // overlapping upward: from the last step back
        si += (count - 1) * step;
        di += (count - 1) * step;
        if (pairs) asm volatile("std\n\trep movsl\n\tcld" : "+S"(si), "+D"(di), "+c"(count) : : "cc", "memory");
        else asm volatile("std\n\trep movsw\n\tcld" : "+S"(si), "+D"(di), "+c"(count) : : "cc", "memory");
    } else if (pairs) {
        asm volatile("rep movsl" : "+S"(si), "+D"(di), "+c"(count) : : "memory");
    } else {
        asm volatile("rep movsw" : "+S"(si), "+D"(di), "+c"(count) : : "memory");
    }
}

// The characters of text from out on, until a new line, the end of the
// text or last (not written); out is left after the last one written.
// Where the characters end is found first, with a scan for the 0 and one
// for a new line (repne scasb, an instruction a byte); then they are
// stored under the pen's attribute four to a loop.
const char* put_chars(Cell*& out, Cell* last, const char* text, Cell pen) {
    unsigned si = offset_of(text), di = offset_of(out), cx = static_cast<unsigned>(last - out), n,
             ax = static_cast<unsigned>(pen.attr) << 8;
    asm volatile(
        "movw %%cx, %%dx\n\tjcxz 9f\n\t"
        "pushw %%di\n\tmovw %%si, %%di\n\txorb %%al, %%al\n\trepne scasb\n\tjne 1f\n\t"
        "subw %%cx, %%dx\n\tdecw %%dx\n"  // DX: the characters before the 0, at most all that fit
        "1:\tmovw %%dx, %%cx\n\tjcxz 2f\n\t"
        "movw %%si, %%di\n\tmovb $10, %%al\n\trepne scasb\n\tjne 2f\n\t"
        "subw %%cx, %%dx\n\tdecw %%dx\n"  // DX: the characters before a new line
        "2:\tpopw %%di\n\tmovw %%dx, %%cx\n\tshrw $2, %%cx\n\tjz 4f\n"
        "3:\tlodsb\n\tstosw\n\tlodsb\n\tstosw\n\tlodsb\n\tstosw\n\tlodsb\n\tstosw\n\tloop 3b\n"
        "4:\tmovw %%dx, %%cx\n\tandw $3, %%cx\n\tjz 9f\n"
        "5:\tlodsb\n\tstosw\n\tloop 5b\n"
        "9:"
        : "+S"(si), "+D"(di), "+c"(cx), "+a"(ax), "=&d"(n)
        :
        : "cc", "memory");
    n &= 0xFFFF;
    out += n;
    return text + n;
}

#else
// n copies of fill from p on, four cells (twelve bytes) a step: a loop
// of single cells costs several times more on a slow machine.
void fill_cells(Cell* p, int n, Cell fill) {
    unsigned char four[4 * sizeof(Cell)];
    for (unsigned i = 0; i < sizeof four; i += sizeof(Cell)) __builtin_memcpy(four + i, &fill, sizeof(Cell));
    std::uint32_t a, b, c;  // the twelve bytes as three stores
    __builtin_memcpy(&a, four, 4);
    __builtin_memcpy(&b, four + 4, 4);
    __builtin_memcpy(&c, four + 8, 4);
    for (; n >= 4; n -= 4, p += 4) {
        auto* bytes = reinterpret_cast<unsigned char*>(p);
        __builtin_memcpy(bytes, &a, 4);
        __builtin_memcpy(bytes + 4, &b, 4);
        __builtin_memcpy(bytes + 8, &c, 4);
    }
    for (; n > 0; --n) *p++ = fill;
}

// n cells from from to to; the ranges may overlap.
void move_cells(Cell* to, const Cell* from, int n) { __builtin_memmove(to, from, static_cast<unsigned>(n) * sizeof(Cell)); }

// A cell's two colours, as one number (fg, then bg, in memory), stored at once.
void set_colours(Cell* cell, std::uint16_t colours) {
    static_assert(offsetof(Cell, bg) == offsetof(Cell, fg) + 1);
    __builtin_memcpy(&cell->fg, &colours, 2);
}

// The characters of text from out on, until a new line, the end of the
// text or last (not written); out is left after the last one written.
// Its own function, so that the loop has the registers to itself.
__attribute__((noinline)) const char* put_chars(Cell*& out, Cell* last, const char* text, Cell pen) {
    std::uint16_t colours;
    const unsigned char both[2] = {pen.fg, pen.bg};
    __builtin_memcpy(&colours, both, 2);
    Cell* o = out;
    for (; o != last; ++o, ++text) {
        const auto ch = static_cast<std::uint8_t>(*text);
        if (ch <= '\n' && (ch == 0 || ch == '\n')) break;
        o->ch = ch;
        set_colours(o, colours);
    }
    out = o;
    return text;
}
#endif

}  // namespace

Screen::Screen() { set_mode(); }

void Screen::set_mode() {
    fg_ = DEFAULT_COLOUR;
    bg_ = DEFAULT_COLOUR;
    colours_changed();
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
    for (int r = win_top_; r <= win_bottom_; ++r) fill_cells(&cells_[r - 1][win_left_ - 1], win_right_ - win_left_ + 1, blank());
    changed(win_top_, win_bottom_);
    cur_col_ = 1;
    cur_row_ = 1;
}

void Screen::clear_eol() {
    const int r = cursor_row(), c = cursor_col();
    fill_cells(&cells_[r - 1][c - 1], win_right_ - c + 1, blank());
    changed(r);
}

void Screen::line_feed() {
    if (cursor_row() < win_bottom_) {
        ++cur_row_;
        return;
    }
    shift_rows(win_top_, win_bottom_, 1);
}

void Screen::write(const char* text) {
    const Cell colours = blank();
    for (const char* p = text; *p;) {
        if (*p == '\n') {
            line_feed();
            ++p;
            continue;
        }
        // The characters up to a new line or the window's last column, on
        // the cursor's row; after the last column the cursor wraps.
        const int r = cursor_row();
        Cell* const line = cells_[r - 1].data();
        Cell* out = line + cursor_col() - 1;
        Cell* const last = line + win_right_ - 1;
        changed(r);
        p = put_chars(out, last, p, colours);
        if (!*p || *p == '\n') {
            cur_col_ = static_cast<int>(out - line) + 2 - win_left_;
            continue;
        }
        *out = pen(static_cast<std::uint8_t>(*p++));
        cur_col_ = 1;
        line_feed();
    }
}

void Screen::insert_row() { shift_rows(cursor_row(), win_bottom_, -1); }

void Screen::delete_row() { shift_rows(cursor_row(), win_bottom_, 1); }

void Screen::set_fg(int colour) {
    fg_ = static_cast<std::uint8_t>(colour & 15);
    colours_changed();
}

void Screen::set_bg(int colour) {
    bg_ = static_cast<std::uint8_t>(colour & 7);
    colours_changed();
}

#if QDOC_VIDEO_CELLS
void Screen::set_normal(std::uint8_t attribute) {
    normal_ = attribute & 0x7F;
    colours_changed();
}

void Screen::colours_changed() {
    const unsigned fg = fg_ == DEFAULT_COLOUR ? normal_ & 0x0F : fg_, bg = bg_ == DEFAULT_COLOUR ? normal_ >> 4 : bg_;
    attr_ = static_cast<std::uint8_t>(bg << 4 | fg);
}
#endif

void Screen::shift_rows(int top, int bottom, int count) {
    const Cell fill = blank();
    const int left = win_left_ - 1, width = win_right_ - win_left_ + 1;
    const int n = count > 0 ? count : -count, kept = bottom - top + 1 - n;
    // Whole rows lie end to end: the rows that stay move as one block.
    const bool whole_rows = width == SCREEN_COLS;
    if (whole_rows && kept > 0) {
        Cell* const first = cells_[top - 1].data();
        if (count > 0) move_cells(first, first + n * SCREEN_COLS, kept * SCREEN_COLS);
        else move_cells(first + n * SCREEN_COLS, first, kept * SCREEN_COLS);
    }
    shift_block(
        top, bottom, count,
        [&](int to, int from) {
            if (!whole_rows) move_cells(&cells_[to - 1][left], &cells_[from - 1][left], width);
        },
        [&](int r) { fill_cells(&cells_[r - 1][left], width, fill); });
    const std::uint32_t block = rows_mask(top, bottom), was = changed_rows_;
    if (!note_shift(top, bottom, count)) {
        // No move for a frame to replay: the rows are new to it, and all of
        // them once the moves noted before are dropped.
        changed_rows_ = shifts_lost_ ? ALL_ROWS : was | block;
    } else if (n >= bottom - top + 1) {
        changed_rows_ = was | block;
    } else if (count > 0) {
        // Rows that only moved are as a frame that replays the move finds
        // them: their bits move with them; the rows opened are new.
        changed_rows_ = (was & ~block) | ((was & block) >> n & block) | rows_mask(bottom - n + 1, bottom);
    } else {
        changed_rows_ = (was & ~block) | ((was & block) << n & block) | rows_mask(top, top + n - 1);
    }
}

bool Screen::note_shift(int top, int bottom, int count) {
    // A terminal can only move whole lines, so a window narrower than the
    // screen leaves the move to the ordinary cell diff.
    if (win_left_ != 1 || win_right_ != SCREEN_COLS || shifts_lost_) return false;
    if (shift_count_ > 0) {
        RowShift& last = shifts_[shift_count_ - 1];
        if (last.top == top && last.bottom == bottom && last.fill == blank() &&
            (last.count > 0) == (count > 0)) {
            last.count += count;
            return true;
        }
    }
    if (shift_count_ == MAX_SHIFTS) {
        shifts_lost_ = true;
        shift_count_ = 0;
        return false;
    }
    shifts_[shift_count_++] = RowShift{top, bottom, count, blank()};
    return true;
}

void Screen::take_shifts() {
    shift_count_ = 0;
    shifts_lost_ = false;
}

}  // namespace console
