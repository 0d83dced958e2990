// Brings a terminal from what it shows (a shadow of the frame) to the cell
// model with as few bytes as it can, using ECMA-48/VT100 sequences only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/frame_steps.h"
#include "console/screen.h"

namespace console {

class Renderer {
public:
    // The terminal's size; a change means its contents are no longer known.
    void set_size(int cols, int rows);
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    bool too_small() const { return cols_ < SCREEN_COLS || rows_ < SCREEN_ROWS; }

    // Forget everything the terminal shows: the next frame clears it first.
    void invalidate();

    // Appends the bytes of one frame to out and takes the screen's shifts.
    // On a window too small for the frame, shows a notice instead.
    void render(Screen& screen, std::string& out);
    // The same into a buffer the renderer keeps, so that frames allocate
    // nothing once it has grown; valid until the next call.
    const std::string& frame(Screen& screen);

    // Appends the bytes that hand the terminal back as it was found:
    // colours, scroll region and autowrap reset, the cursor left on the
    // given 1-based cell (the line below the frame when row is 0).
    void restore(std::string& out, int col, int row);

    // Appends the last frame and the hand-back, the cursor where the model
    // has it; on a window too small, the notice is cleared as the frame is.
    void finish(Screen& screen, std::string& out);

    // What a way out that cannot draw (a crash, a signal while output is
    // stuck) writes for this size: the hand-back, the cursor on the line
    // below the frame, behind a CAN that ends any sequence cut short.
    std::string abandon_bytes() const;

private:
    struct Pen {
        std::uint8_t fg, bg;
        bool operator==(const Pen&) const = default;
    };
    using Row = std::array<Cell, SCREEN_COLS>;
    struct Run {  // cells of one row to paint in one colour, or a blank tail to erase
        int row, first, last;
        bool erase;
        Pen pen;
    };

    template <typename R, typename Target>
    friend void render_steps(R& r, Screen& screen, Target& out);
    bool shadow_known() const { return valid_; }
    void start_fresh(std::string& out);
    void paint(const Screen& screen, std::string& out);
    void park_cursor(int col, int row, std::string& out) { move(col, row, out); }
    void hand_back(std::string& out, int col, int row) const;

    void full_clear(std::string& out);
    void notice(std::string& out);

    // Row shifts replayed as terminal scrolls.
    void replay_shifts(const Screen& screen, std::string& out);
    bool shift_shadow(const Screen& screen, const RowShift& s, const Cell& opened);
    void set_region(int top, int bottom, std::string& out);
    void scroll(const RowShift& s, std::string& out);
    int paint_bytes(const Screen& screen, int top, int bottom) const;

    // The cells that differ painted, in three steps.
    void find_runs(const Screen& screen);
    void order_runs();
    void emit_runs(const Screen& screen, std::string& out);
    int blank_tail(const Screen& screen, int row) const;
    int tail_erase_bytes(int first) const;
    void put_run(const Screen& screen, const Run& run, std::string& out);
    // Writes the row's cells first..last as they are.
    void put(const Cell* row_cells, int first, int last, int row, std::string& out);
    void set_pen(Pen pen, std::string& out);

    // Cursor motion: the cheapest of the rules that apply.
    void motion(int col, int row, std::string& s) const;
    bool on_row(int row) const;  // the cursor is known to be on it
    bool off_row(int row) const;  // known to be on another
    bool at_col(int col) const;  // known to be in it
    bool by_carriage_return(int col, int row, std::string& c) const;
    bool by_rewriting(int col, int row, std::string& c) const;
    bool by_columns(int col, int row, std::string& c) const;
    bool by_column(int col, int row, std::string& c) const;
    bool by_line_feed(int col, int row, std::string& c) const;
    bool by_rows(int col, int row, std::string& c) const;
    bool by_rows_then_column(int col, int row, std::string& c) const;
    bool by_position(int col, int row, std::string& c) const;
    void move(int col, int row, std::string& out);
    bool vertical_ok(int row) const;
    bool lf_safe() const;

    int cols_ = SCREEN_COLS, rows_ = SCREEN_ROWS;
    bool valid_ = false;  // shadow_ is what the terminal shows
    std::array<Row, SCREEN_ROWS> shadow_, before_;
    int shown_notice_cols_ = -1, shown_notice_rows_ = -1;
    // A frame's work lists, kept so that frames allocate nothing.
    std::string frame_;
    std::vector<Run> runs_;
    std::vector<Pen> pens_;
    std::vector<int> weight_, order_;

    // What the terminal's state is known to be; unknown until set.
    bool pen_known_ = false;
    Pen pen_{DEFAULT_COLOUR, DEFAULT_COLOUR};
    bool row_known_ = false, col_known_ = false;
    int cur_col_ = 1, cur_row_ = 1;
    bool region_known_ = false;
    int region_top_ = 1, region_bottom_ = SCREEN_ROWS;
};

}  // namespace console
