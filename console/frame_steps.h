// What every renderer that keeps a shadow of its console does the same
// way: the steps of a frame, the test of whether replaying a row shift
// pays, and a cursor moved only when it is not already there.
#pragma once

#include "console/screen.h"

namespace console {

// One frame: on a window too small for it, the notice alone; else a fresh
// start when what the console shows is unknown, or the model's row shifts
// replayed where they pay; then the cells that differ, and the cursor
// parked where the model has it. The renderer provides each step.
template <typename Renderer, typename Target>
void render_steps(Renderer& r, Screen& screen, Target& out) {
    if (r.too_small()) {
        r.notice(out);
        screen.take_shifts();
        return;
    }
    if (!r.shadow_known()) r.start_fresh(out);
    else if (!screen.shifts_lost()) r.replay_shifts(screen, out);
    screen.take_shifts();
    r.paint(screen, out);
    r.park_cursor(screen.cursor_col(), screen.cursor_row(), out);
}

// Moves a shadow (rows of cells, 1-based rows) as the shift moved the
// model, the rows it opens filled with opened, and keeps the move when
// painting what still differs after it, plus move_cost, costs less than
// painting without it; otherwise puts the shadow back from before, its
// copy. cost(top, bottom) is what painting those rows costs now.
template <typename Rows, typename ShadowCell, typename Cost>
bool shift_if_it_pays(Rows& shadow, Rows& before, const RowShift& s, const ShadowCell& opened, int move_cost,
                      Cost cost) {
    before = shadow;
    const int still = cost(s.top, s.bottom);
    shift_block(
        s.top, s.bottom, s.count, [&](int to, int from) { shadow[to - 1] = shadow[from - 1]; },
        [&](int r) { shadow[r - 1].fill(opened); });
    if (cost(s.top, s.bottom) + move_cost < still) return true;
    shadow = before;
    return false;
}

// Where a console's cursor is known to be, so that it is set only when
// it moves.
class CursorPark {
public:
    // True when the cursor has to be set to go there; it is then taken as there.
    bool moves_to(int col, int row) {
        if (known_ && col == col_ && row == row_) return false;
        known_ = true;
        col_ = col;
        row_ = row;
        return true;
    }
    void forget() { known_ = false; }

private:
    bool known_ = false;
    int col_ = 0, row_ = 0;
};

}  // namespace console
