// The frame diff: row moves replayed as terminal scrolls, then only the
// cells that differ painted, grouped by colour, with the cheapest motion.
#include "console/render.h"

#include <algorithm>
#include <vector>

namespace console {
namespace {

void number(std::string& out, int n) { out += std::to_string(n); }

void csi(std::string& out, int n, char final_byte) {
    out += "\x1b[";
    if (n != 1) number(out, n);
    out += final_byte;
}

bool is_blank_like(const Cell& a, const Cell& b) { return a.ch == ' ' && a == b; }

// CHA: to a column of the current line.
void column_to(std::string& out, int col) { csi(out, col, 'G'); }

}  // namespace

void Renderer::set_size(int cols, int rows) {
    if (cols <= 0 || rows <= 0) {  // unknown: a serial line, or no terminal
        cols = SCREEN_COLS;
        rows = SCREEN_ROWS;
    }
    if (cols == cols_ && rows == rows_) return;
    cols_ = cols;
    rows_ = rows;
    invalidate();
}

void Renderer::invalidate() {
    valid_ = false;
    pen_known_ = cursor_known_ = region_known_ = false;
    shown_notice_cols_ = shown_notice_rows_ = -1;
}

void Renderer::full_clear(std::string& out) {
    // Autowrap off, so writing column 80 never wraps or scrolls; scroll
    // region reset (which homes the cursor); then the whole window blanked
    // in the terminal's default colours.
    out += "\x1b[m\x1b[?7l\x1b[r\x1b[2J";
    pen_known_ = true;
    pen_ = Pen{DEFAULT_COLOUR, DEFAULT_COLOUR};
    region_known_ = true;
    region_top_ = 1;
    region_bottom_ = rows_;
    cursor_known_ = true;
    cur_col_ = cur_row_ = 1;
    for (Row& row : shadow_) row.fill(Cell{});
}

void Renderer::notice(std::string& out) {
    if (shown_notice_cols_ == cols_ && shown_notice_rows_ == rows_) return;
    full_clear(out);
    valid_ = false;
    shown_notice_cols_ = cols_;
    shown_notice_rows_ = rows_;
    const std::string lines[] = {
        "The manual needs a window of at least 80x25.",
        "This window is " + std::to_string(cols_) + "x" + std::to_string(rows_) + ".",
    };
    int row = std::max(1, (rows_ - 2) / 2 + 1);
    for (const std::string& text : lines) {
        if (row > rows_) break;
        std::string shown = text.substr(0, static_cast<std::size_t>(cols_));
        int col = (cols_ - static_cast<int>(shown.size())) / 2 + 1;
        out += "\x1b[";
        number(out, row);
        out += ';';
        number(out, col);
        out += 'H';
        out += shown;
        ++row;
    }
    cursor_known_ = false;
}

void Renderer::render(Screen& screen, std::string& out) {
    if (too_small()) {
        notice(out);
        screen.take_shifts();
        return;
    }
    if (!valid_) {
        full_clear(out);
        valid_ = true;
    } else if (!screen.shifts_lost()) {
        replay_shifts(screen, out);
    }
    screen.take_shifts();
    paint(screen, out);
    move(screen.cursor_col(), screen.cursor_row(), out);
}

int Renderer::differing(const Screen& screen, int top, int bottom) const {
    int n = 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = 1; c <= SCREEN_COLS; ++c) n += !(screen.at(c, r) == shadow_[r - 1][c - 1]);
    return n;
}

void Renderer::replay_shifts(const Screen& screen, std::string& out) {
    for (int i = 0; i < screen.shift_count(); ++i) {
        const RowShift& s = screen.shift(i);
        const int height = s.bottom - s.top + 1;
        const int n = std::abs(s.count);
        if (n >= height) continue;  // everything moved out: painting is cheaper
        // Scrolls and line inserts fill whole terminal lines with the current
        // background; beyond column 80 that must stay the default colour.
        const Cell fill = cols_ == SCREEN_COLS ? s.fill : Cell{};

        // Move the shadow the same way; keep the move only if it saves
        // more painting than the scroll costs.
        std::array<Row, SCREEN_ROWS> before = shadow_;
        const int cost_still = differing(screen, s.top, s.bottom);
        auto& sh = shadow_;
        if (s.count > 0) {
            for (int r = s.top; r <= s.bottom - n; ++r) sh[r - 1] = sh[r - 1 + n];
            for (int r = s.bottom - n + 1; r <= s.bottom; ++r) sh[r - 1].fill(fill);
        } else {
            for (int r = s.bottom; r >= s.top + n; --r) sh[r - 1] = sh[r - 1 - n];
            for (int r = s.top; r < s.top + n; ++r) sh[r - 1].fill(fill);
        }
        if (differing(screen, s.top, s.bottom) + 12 >= cost_still) {
            shadow_ = before;
            continue;
        }

        if (!region_known_ || region_top_ != s.top || region_bottom_ != s.bottom) {
            out += "\x1b[";
            number(out, s.top);
            out += ';';
            number(out, s.bottom);
            out += 'r';
            region_known_ = true;
            region_top_ = s.top;
            region_bottom_ = s.bottom;
            cursor_known_ = true;  // setting the region homes the cursor
            cur_col_ = cur_row_ = 1;
        }
        set_pen(Pen{fill.fg, fill.bg}, out);
        move(cursor_known_ ? cur_col_ : 1, s.top, out);
        csi(out, n, s.count > 0 ? 'M' : 'L');
        cursor_known_ = false;  // terminals differ on the column after IL/DL
        cur_row_ = s.top;
    }
}

void Renderer::paint(const Screen& screen, std::string& out) {
    std::vector<Op>& ops = ops_;
    ops.clear();
    const int erase_cost = cols_ == SCREEN_COLS ? 3 : 5;
    constexpr int MAX_GAP = 3;  // unchanged cells rewritten rather than skipped

    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        const Row& was = shadow_[r - 1];
        auto cell = [&](int c) -> const Cell& { return screen.at(c, r); };
        auto differs = [&](int c) { return !(cell(c) == was[c - 1]); };

        // The row's blank tail: columns tail..80 are all blanks of one
        // colour, which one erase paints when that is cheaper than spaces.
        int tail = SCREEN_COLS + 1;
        while (tail > 1 && is_blank_like(cell(tail - 1), cell(SCREEN_COLS))) --tail;
        int erase_from = 0;
        if (tail <= SCREEN_COLS) {
            int last = 0;
            for (int c = tail; c <= SCREEN_COLS; ++c)
                if (differs(c)) {
                    if (!erase_from) erase_from = c;
                    last = c;
                }
            if (erase_from && last - erase_from + 1 <= erase_cost) erase_from = 0;
        }
        const int limit = erase_from ? erase_from - 1 : SCREEN_COLS;  // cells painted one by one
        int painted_to = 0;
        for (int c = 1; c <= limit; ++c) {
            if (!differs(c)) continue;
            const Pen pen{cell(c).fg, cell(c).bg};
            int last = c;
            for (int j = c + 1; j <= limit && j - last <= MAX_GAP + 1; ++j) {
                if (!(Pen{cell(j).fg, cell(j).bg} == pen)) break;
                if (differs(j)) last = j;
            }
            ops.push_back(Op{r, c, last, false, pen});
            c = painted_to = last;
        }
        if (erase_from) {
            // Start the erase where the text stopped, when the blanks in
            // between allow it, so no cursor move comes between them.
            if (painted_to + 1 >= tail && painted_to + 1 < erase_from) erase_from = painted_to + 1;
            ops.push_back(Op{r, erase_from, SCREEN_COLS, true, Pen{cell(erase_from).fg, cell(erase_from).bg}});
        }
    }
    if (ops.empty()) return;

    // One colour at a time: the current pen's first, then by size, so the
    // frame ends on the most used colours and the next one rarely sets any.
    std::vector<Pen>& pens = pens_;
    std::vector<int>& weight = weight_;
    pens.clear();
    weight.clear();
    for (const Op& op : ops) {
        auto it = std::find(pens.begin(), pens.end(), op.pen);
        if (it == pens.end()) {
            pens.push_back(op.pen);
            weight.push_back(0);
            it = pens.end() - 1;
        }
        weight[it - pens.begin()] += op.last - op.first + 1;
    }
    std::vector<int>& order = order_;
    order.resize(pens.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool a_now = pen_known_ && pens[a] == pen_, b_now = pen_known_ && pens[b] == pen_;
        if (a_now != b_now) return a_now;
        return weight[a] < weight[b];
    });

    for (int p : order) {
        for (const Op& op : ops) {
            if (!(op.pen == pens[p])) continue;
            move(op.first, op.row, out);
            set_pen(op.pen, out);
            if (op.erase) {
                if (cols_ == SCREEN_COLS) {
                    out += "\x1b[K";
                } else {
                    out += "\x1b[";
                    number(out, SCREEN_COLS - op.first + 1);
                    out += 'X';
                }
                for (int c = op.first; c <= SCREEN_COLS; ++c) shadow_[op.row - 1][c - 1] = screen.at(c, op.row);
            } else {
                put_run(screen, op, out);
            }
        }
    }
}

void Renderer::put_run(const Screen& screen, const Op& op, std::string& out) {
    // A long stretch of blanks (a centred line's indent) is cheaper erased
    // and stepped over than written out.
    constexpr int MIN_ERASED = 10;
    for (int c = op.first; c <= op.last;) {
        const Cell& cell = screen.at(c, op.row);
        int n = 0;
        while (c + n <= op.last && screen.at(c + n, op.row) == cell && cell.ch == ' ') ++n;
        if (n < MIN_ERASED || c + n > SCREEN_COLS) {
            put(cell, c, op.row, out);
            ++c;
            continue;
        }
        csi(out, n, 'X');
        csi(out, n, 'C');
        for (int i = 0; i < n; ++i) shadow_[op.row - 1][c + i - 1] = cell;
        c += n;
        cur_col_ = c;
    }
}

void Renderer::put(const Cell& cell, int col, int row, std::string& out) {
    out += shown_char(cell.ch);
    shadow_[row - 1][col - 1] = cell;
    if (col == SCREEN_COLS) {
        cursor_known_ = false;  // at the edge terminals disagree on where it stays
    } else {
        cur_col_ = col + 1;
    }
}

bool Renderer::vertical_ok(int row) const {
    // Cursor up and down stop at the scroll region's margins.
    if (!region_known_) return false;
    if (row > cur_row_) return !(cur_row_ <= region_bottom_ && row > region_bottom_);
    return !(cur_row_ >= region_top_ && row < region_top_);
}

bool Renderer::lf_safe() const {
    return region_known_ && cursor_known_ && cur_row_ != region_bottom_ && cur_row_ < rows_;
}

void Renderer::move(int col, int row, std::string& out) {
    if (cursor_known_ && cur_col_ == col && cur_row_ == row) return;
    std::string best = "\x1b[";
    if (row != 1 || col != 1) number(best, row);
    if (col != 1) {
        best += ';';
        number(best, col);
    }
    best += 'H';
    if (cursor_known_) {
        auto consider = [&](const std::string& s) {
            if (s.size() < best.size()) best = s;
        };
        std::string s;
        if (row == cur_row_) {
            if (col > cur_col_) {
                // Rewriting the cells in between costs a byte each, if they
                // are in the current colours.
                std::string same;
                for (int c = cur_col_; c < col && pen_known_; ++c) {
                    const Cell& k = shadow_[row - 1][c - 1];
                    if (!(Pen{k.fg, k.bg} == pen_)) {
                        same.clear();
                        break;
                    }
                    same += shown_char(k.ch);
                }
                if (!same.empty()) consider(same);
                s.clear();
                csi(s, col - cur_col_, 'C');
                consider(s);
            } else {
                s.clear();
                csi(s, cur_col_ - col, 'D');
                consider(s);
            }
            s.clear();
            column_to(s, col);
            consider(s);
        } else {
            if (vertical_ok(row)) {
                std::string vert;  // keeps the column
                if (row > cur_row_) csi(vert, row - cur_row_, 'B');
                else csi(vert, cur_row_ - row, 'A');
                if (col == cur_col_) consider(vert);
                s.assign(1, '\r');
                s += vert;
                if (col > 1) csi(s, col - 1, 'C');
                consider(s);
            }
            // Output translation may turn a line feed into CR LF, so the
            // column after one is known only when it is 1 or set anew.
            if (row == cur_row_ + 1 && lf_safe()) {
                if (col == 1) {
                    consider(cur_col_ == 1 ? "\n" : "\r\n");
                } else {
                    s.assign(1, '\n');
                    column_to(s, col);
                    consider(s);
                }
            }
        }
        s.assign(1, '\r');
        if (row == cur_row_) {
            if (col > 1) csi(s, col - 1, 'C');
            consider(s);
        }
    }
    out += best;
    // A line feed or rewritten cells leave the shadow as it is.
    cursor_known_ = true;
    cur_col_ = col;
    cur_row_ = row;
}

void Renderer::set_pen(Pen pen, std::string& out) {
    if (pen_known_ && pen == pen_) return;
    if (pen.fg == DEFAULT_COLOUR && pen.bg == DEFAULT_COLOUR) {
        out += "\x1b[m";
    } else {
        std::string s = "\x1b[";
        bool fg = !pen_known_ || pen.fg != pen_.fg;
        bool bg = !pen_known_ || pen.bg != pen_.bg;
        if (fg) {
            if (pen.fg == DEFAULT_COLOUR) s += "39";
            else number(s, pen.fg < 8 ? 30 + pen.fg : 90 + pen.fg - 8);
        }
        if (bg) {
            if (fg) s += ';';
            if (pen.bg == DEFAULT_COLOUR) s += "49";
            else number(s, 40 + pen.bg);
        }
        s += 'm';
        out += s;
    }
    pen_known_ = true;
    pen_ = pen;
}

void Renderer::restore(std::string& out, int col, int row) {
    out += "\x1b[m\x1b[r\x1b[?7h";  // the region reset homes the cursor
    if (row == 0) {
        if (rows_ > SCREEN_ROWS) {
            out += "\x1b[";
            number(out, SCREEN_ROWS + 1);
            out += 'H';
        } else {
            out += "\x1b[";
            number(out, std::min(rows_, SCREEN_ROWS));
            out += "H\r\n";
        }
    } else if (row != 1 || col != 1) {
        out += "\x1b[";
        number(out, row);
        out += ';';
        number(out, col);
        out += 'H';
    }
    invalidate();
}

}  // namespace console
