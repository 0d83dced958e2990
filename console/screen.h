// The 80x25 text screen as the console operations leave it: cells, cursor,
// window and current colours. No I/O; the renderer brings a terminal to it.
#pragma once

#include <array>
#include <cstdint>

namespace console {

// The one place the screen's size is set: the viewer's layout, the
// renderers and the tests' harnesses all take it from here.
constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;
static_assert(SCREEN_ROWS < 32, "changed_rows() keeps a row a bit of 32");

// Colour of a cell: 0..15, or the terminal's own default colour.
constexpr std::uint8_t DEFAULT_COLOUR = 0xFF;

#if QDOC_VIDEO_CELLS
// On a PC's text screen (DOS) a cell is video memory's own word: the
// character, then the attribute byte (background * 16 + foreground), the
// default colours being those of the attribute found at start
// (Screen::set_normal). A frame then compares and copies the model's rows
// with video memory as they are.
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};
#else
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = DEFAULT_COLOUR;
    std::uint8_t bg = DEFAULT_COLOUR;
    bool operator==(const Cell&) const = default;
};
#endif

// What a cell's character looks like on a screen: printable ASCII as it
// is, anything else as '?', so no byte of the model can form a
// terminal's sequence or a console's control character.
inline char shown_char(std::uint8_t ch) { return ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?'; }

// A block of whole rows moved by a row insert, delete or window scroll.
// count > 0 moves the rows up (toward top), count < 0 moves them down;
// the rows it opens are blank in fill's colours.
struct RowShift {
    int top = 0;     // first screen row of the block, 1-based
    int bottom = 0;  // last screen row of the block
    int count = 0;
    Cell fill;
};

// Moves the rows top..bottom of a block by count, up when count > 0 and
// down when count < 0, as a row delete, insert or scroll does: move(to,
// from) copies one row over another, open(row) blanks a row the move
// leaves behind. The model and every renderer's shadow move alike.
template <typename Move, typename Open>
void shift_block(int top, int bottom, int count, Move move, Open open) {
    const int height = bottom - top + 1;
    const int n = count > 0 ? count : -count;
    if (n >= height) {
        for (int r = top; r <= bottom; ++r) open(r);
    } else if (count > 0) {
        for (int r = top; r <= bottom - n; ++r) move(r, r + n);
        for (int r = bottom - n + 1; r <= bottom; ++r) open(r);
    } else {
        for (int r = bottom; r >= top + n; --r) move(r, r - n);
        for (int r = top; r < top + n; ++r) open(r);
    }
}

class Screen {
public:
    static constexpr int MAX_SHIFTS = 16;

    Screen();

    // The console operations, with window-relative 1-based coordinates.
    void set_mode();
    void window(int left, int top, int right, int bottom);
    void go_to(int col, int row);
    void clear();
    void clear_eol();
    void write(const char* text);
    void insert_row();
    void delete_row();
    void set_fg(int colour);
    void set_bg(int colour);
#if QDOC_VIDEO_CELLS
    // The attribute the default colours stand for; its blink bit is not taken.
    void set_normal(std::uint8_t attribute);
#endif

    // Screen-absolute, 1-based.
    const Cell& at(int col, int row) const { return cells_[row - 1][col - 1]; }
    int cursor_col() const { return win_left_ + cur_col_ - 1; }
    int cursor_row() const { return win_top_ + cur_row_ - 1; }
    int win_left() const { return win_left_; }
    int win_top() const { return win_top_; }
    int win_right() const { return win_right_; }
    int win_bottom() const { return win_bottom_; }
    std::uint8_t fg() const { return fg_; }
    std::uint8_t bg() const { return bg_; }

    // Row moves since the last take_shifts(), oldest first. A run of moves
    // too long to keep is dropped whole (shifts_lost); the cells are still
    // right, only the hint to scroll the terminal is gone.
    int shift_count() const { return shift_count_; }
    const RowShift& shift(int i) const { return shifts_[i]; }
    bool shifts_lost() const { return shifts_lost_; }
    void take_shifts();

    // The rows whose cells may have changed since take_changed_rows(), as
    // bits (row r is bit r - 1), for a frame that replays the row moves
    // above before it looks at them: a row that only moved keeps its bit
    // (moved with it), so a renderer reads and compares only these rows.
    // When the moves are lost, every row counts as changed.
    static constexpr std::uint32_t ALL_ROWS = (1u << SCREEN_ROWS) - 1;
    std::uint32_t changed_rows() const { return changed_rows_; }
    void take_changed_rows() { changed_rows_ = 0; }

private:
#if QDOC_VIDEO_CELLS
    Cell pen(std::uint8_t ch) const { return Cell{ch, attr_}; }
    void colours_changed();
#else
    Cell pen(std::uint8_t ch) const { return Cell{ch, fg_, bg_}; }
    void colours_changed() {}
#endif
    // A cell written now: ch in the current colours.
    Cell blank() const { return pen(' '); }
    void shift_rows(int top, int bottom, int count);
    bool note_shift(int top, int bottom, int count);
    void line_feed();
    void changed(int row) { changed_rows_ |= 1u << (row - 1); }
    void changed(int top, int bottom) { changed_rows_ |= rows_mask(top, bottom); }
    static std::uint32_t rows_mask(int top, int bottom) { return ALL_ROWS >> (SCREEN_ROWS - (bottom - top + 1)) << (top - 1); }

    std::array<std::array<Cell, SCREEN_COLS>, SCREEN_ROWS> cells_;
    int win_left_ = 1, win_top_ = 1, win_right_ = SCREEN_COLS, win_bottom_ = SCREEN_ROWS;
    int cur_col_ = 1, cur_row_ = 1;  // relative to the window
    std::uint8_t fg_ = DEFAULT_COLOUR, bg_ = DEFAULT_COLOUR;
#if QDOC_VIDEO_CELLS
    std::uint8_t normal_ = 0x07, attr_ = 0x07;  // the attribute fg_ and bg_ make
#endif
    std::array<RowShift, MAX_SHIFTS> shifts_;
    int shift_count_ = 0;
    bool shifts_lost_ = false;
    std::uint32_t changed_rows_ = ALL_ROWS;
};

}  // namespace console
