// Brings a terminal from what it shows (a shadow of the frame) to the cell
// model with as few bytes as it can, using ECMA-48/VT100 sequences only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/escape/terminal_state.h"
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
    // Its parts, a file each: the frame's start, the notice and the
    // hand-back (render.cpp); the row shifts replayed (render_shifts.cpp);
    // the cells that differ painted (render_runs.cpp); the cursor's moves
    // (cursor_motion.cpp, over what the terminal is known to show).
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
    void move(int col, int row, std::string& out);

    // Row shifts replayed as terminal scrolls.
    void replay_shifts(const Screen& screen, std::string& out);
    bool shift_shadow(const Screen& screen, const RowShift& s, const Cell& opened);
    void set_region(int top, int bottom, std::string& out);
    void scroll(const RowShift& s, std::string& out);
    int paint_bytes(const Screen& screen, int top, int bottom) const;

    // The cells that differ painted, in three steps.
    bool row_shown(const Screen& screen, int row) const;  // the terminal already shows the row
    void find_runs(const Screen& screen);
    void order_runs();
    void emit_runs(const Screen& screen, std::string& out);
    int blank_tail(const Screen& screen, int row) const;
    int tail_erase_bytes(int first) const;
    void put_run(const Screen& screen, const Run& run, std::string& out);
    // Writes the row's cells first..last as they are.
    void put(const Cell* row_cells, int first, int last, int row, std::string& out);
    void set_pen(Pen pen, std::string& out);

    // The cheapest bytes from the cursor to (col, row), into s.
    void motion(int col, int row, std::string& s) const;

    int cols_ = SCREEN_COLS, rows_ = SCREEN_ROWS;
    bool valid_ = false;  // shadow_ is what the terminal shows
    std::array<Row, SCREEN_ROWS> shadow_, before_;
    int shown_notice_cols_ = -1, shown_notice_rows_ = -1;
    // A frame's work lists, kept so that frames allocate nothing.
    std::string frame_;
    std::vector<Run> runs_;
    std::vector<Pen> pens_;
    std::vector<int> weight_, order_;

    TerminalState term_;  // its colours, cursor and scroll region
};

}  // namespace console
