// The frame diff: row moves replayed as terminal scrolls, then only the
// cells that differ painted, grouped by colour, with the cheapest motion.
#include "console/escape/render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/notice.h"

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

// Unchanged cells between two changed ones in the same colours are
// written again rather than skipped while there are at most this many:
// three cells cost 3 bytes, the shortest skip over them ("\x1b[3C") 4.
constexpr int MAX_GAP = 3;

// Autowrap off, so writing column 80 never wraps or scrolls; scroll
// region reset (which homes the cursor); the whole window blanked in the
// terminal's default colours.
constexpr const char* CLEAR_ALL = "\x1b[m\x1b[?7l\x1b[r\x1b[2J";
// Colours, scroll region (homing the cursor) and autowrap as they were.
constexpr const char* HAND_BACK = "\x1b[m\x1b[r\x1b[?7h";
// Reverse index: at the top margin, scrolls the region down a line.
constexpr const char* REVERSE_INDEX = "\x1bM";

int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

// A control sequence with up to two parameters, 1s at the end left out:
// every parameter sent here takes a left-out one as 1 (counts, CUP, a
// region's top) or is never 1 (colours; a region's bottom, as a region has
// two lines at least). EL and SGR 0 are sent with none.
void csi(std::string& out, char final_byte, int first = 1, int second = 1) {
    out += "\x1b[";
    if (first != 1 || second != 1) out += std::to_string(first);
    if (second != 1) {
        out += ';';
        out += std::to_string(second);
    }
    out += final_byte;
}

// The length of csi(final, n).
int csi_bytes(int n) { return n == 1 ? 3 : 3 + digits(n); }

bool is_blank_like(const Cell& a, const Cell& b) { return a.ch == ' ' && a == b; }

// Cells are three bytes with no padding, so a row compares as memory: the
// common case, a row the terminal already shows, costs one comparison.
static_assert(sizeof(Cell) == 3);
template <typename RowT>
bool same_row(const Screen& screen, int row, const RowT& shown) {
    return std::memcmp(&screen.at(1, row), shown.data(), sizeof(Cell) * SCREEN_COLS) == 0;
}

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
    pen_known_ = row_known_ = col_known_ = region_known_ = false;
    shown_notice_cols_ = shown_notice_rows_ = -1;
}

void Renderer::full_clear(std::string& out) {
    out += CLEAR_ALL;
    pen_known_ = true;
    pen_ = Pen{DEFAULT_COLOUR, DEFAULT_COLOUR};
    region_known_ = true;
    region_top_ = 1;
    region_bottom_ = rows_;
    row_known_ = col_known_ = true;
    cur_col_ = cur_row_ = 1;
    for (Row& row : shadow_) row.fill(Cell{});
}

void Renderer::notice(std::string& out) {
    if (shown_notice_cols_ == cols_ && shown_notice_rows_ == rows_) return;
    full_clear(out);
    valid_ = false;
    shown_notice_cols_ = cols_;
    shown_notice_rows_ = rows_;
    for (const NoticeLine& line : too_small_notice(cols_, rows_)) {
        csi(out, 'H', line.row, line.col);
        out += line.text;
    }
    row_known_ = col_known_ = false;
}

void Renderer::render(Screen& screen, std::string& out) { render_steps(*this, screen, out); }

void Renderer::start_fresh(std::string& out) {
    full_clear(out);
    valid_ = true;
}

void Renderer::paint(const Screen& screen, std::string& out) {
    find_runs(screen);
    order_runs();
    emit_runs(screen, out);
}

void Renderer::finish(Screen& screen, std::string& out) {
    render(screen, out);
    if (too_small()) out += "\x1b[m\x1b[2J";  // the notice goes, as the frame would
    restore(out, screen.cursor_col(), screen.cursor_row());
}

std::string Renderer::abandon_bytes() const {
    // CAN first: output dropped on the way out may have cut a sequence,
    // which would take the bytes that follow as its tail.
    std::string bytes = "\x18";
    hand_back(bytes, 1, 0);
    return bytes;
}

const std::string& Renderer::frame(Screen& screen) {
    frame_.clear();
    render(screen, frame_);
    return frame_;
}

// ---- Row shifts -------------------------------------------------------

int Renderer::paint_bytes(const Screen& screen, int top, int bottom) const {
    // About a byte a differing cell, but a row's differing blank tail
    // costs no more than its erase.
    int n = 0;
    for (int r = top; r <= bottom; ++r) {
        if (same_row(screen, r, shadow_[r - 1])) continue;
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
        const bool plain_pen = cols_ != SCREEN_COLS || (pen_known_ && pen_ == plain);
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
    if (region_known_ && region_top_ == top && region_bottom_ == bottom) return;
    csi(out, 'r', top, bottom);
    region_known_ = true;
    region_top_ = top;
    region_bottom_ = bottom;
    row_known_ = col_known_ = true;  // setting the region homes the cursor
    cur_col_ = cur_row_ = 1;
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
    motion(col_known_ ? cur_col_ : 1, s.top, by_line_op);
    csi(by_line_op, up ? 'M' : 'L', n);
    // Painting goes on at column 1 of the first line opened (all of it, if
    // its colours are unknown): count the move there after each way.
    const std::size_t after_index = up && n > 1 ? csi_bytes(n - 1) : 0;
    const std::size_t after_line_op = up ? 3 + digits(opened) : 1;
    if (by_index.size() + after_index <= by_line_op.size() + after_line_op) {
        out += by_index;
        col_known_ = true;
        cur_col_ = 1;
        cur_row_ = up ? s.bottom : s.top;
    } else {
        out += by_line_op;
        col_known_ = false;
        cur_row_ = s.top;
    }
    row_known_ = true;
}

// ---- Painting ---------------------------------------------------------

int Renderer::tail_erase_bytes(int first) const {
    // To the end of the line (EL) when that is column 80; in a wider
    // window the cells past the frame stay as they are (ECH).
    return cols_ == SCREEN_COLS ? 3 : csi_bytes(SCREEN_COLS - first + 1);
}

int Renderer::blank_tail(const Screen& screen, int row) const {
    // Columns tail..80 all blanks of one colour; 81 when the row ends in
    // something else.
    int tail = SCREEN_COLS + 1;
    while (tail > 1 && is_blank_like(screen.at(tail - 1, row), screen.at(SCREEN_COLS, row))) --tail;
    return tail;
}

void Renderer::find_runs(const Screen& screen) {
    runs_.clear();
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        const Row& was = shadow_[r - 1];
        if (same_row(screen, r, was)) continue;
        const Cell* now = &screen.at(1, r);
        auto cell = [&](int c) -> const Cell& { return now[c - 1]; };
        auto pen = [&](int c) { return Pen{cell(c).fg, cell(c).bg}; };
        auto differs = [&](int c) { return !(cell(c) == was[c - 1]); };

        // The row's blank tail, which one erase paints when that is cheaper
        // than spaces.
        const int tail = blank_tail(screen, r);
        int erase_from = 0;
        if (tail <= SCREEN_COLS) {
            int last = 0;
            for (int c = tail; c <= SCREEN_COLS; ++c)
                if (differs(c)) {
                    if (!erase_from) erase_from = c;
                    last = c;
                }
            if (erase_from && last - erase_from + 1 <= tail_erase_bytes(erase_from)) erase_from = 0;
        }

        // Runs of differing cells in one colour, across short gaps.
        const int limit = erase_from ? erase_from - 1 : SCREEN_COLS;
        int painted_to = 0;
        for (int c = 1; c <= limit; ++c) {
            if (!differs(c)) continue;
            int last = c;
            for (int j = c + 1; j <= limit && j - last <= MAX_GAP + 1 && pen(j) == pen(c); ++j)
                if (differs(j)) last = j;
            runs_.push_back(Run{r, c, last, false, pen(c)});
            c = painted_to = last;
        }
        if (erase_from) {
            // Start the erase where the text stopped, when the blanks in
            // between allow it, so no cursor move comes between them.
            if (painted_to + 1 >= tail && painted_to + 1 < erase_from) erase_from = painted_to + 1;
            runs_.push_back(Run{r, erase_from, SCREEN_COLS, true, pen(erase_from)});
        }
    }
}

void Renderer::order_runs() {
    // One colour at a time: the current pen's first, then by size, so the
    // frame ends on the most used colours and the next one rarely sets any.
    pens_.clear();
    weight_.clear();
    for (const Run& run : runs_) {
        auto it = std::find(pens_.begin(), pens_.end(), run.pen);
        if (it == pens_.end()) {
            pens_.push_back(run.pen);
            weight_.push_back(0);
            it = pens_.end() - 1;
        }
        weight_[it - pens_.begin()] += run.last - run.first + 1;
    }
    order_.resize(pens_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const bool a_now = pen_known_ && pens_[a] == pen_, b_now = pen_known_ && pens_[b] == pen_;
        if (a_now != b_now) return a_now;
        return weight_[a] < weight_[b];
    });
}

void Renderer::emit_runs(const Screen& screen, std::string& out) {
    for (int p : order_) {
        for (const Run& run : runs_) {
            if (!(run.pen == pens_[p])) continue;
            move(run.first, run.row, out);
            set_pen(run.pen, out);
            if (!run.erase) {
                put_run(screen, run, out);
                continue;
            }
            if (cols_ == SCREEN_COLS) csi(out, 'K');
            else csi(out, 'X', SCREEN_COLS - run.first + 1);
            for (int c = run.first; c <= SCREEN_COLS; ++c) shadow_[run.row - 1][c - 1] = screen.at(c, run.row);
        }
    }
}

void Renderer::put_run(const Screen& screen, const Run& run, std::string& out) {
    const Cell* row = &screen.at(1, run.row);
    int written = run.first;  // cells from here to c are still to be written
    for (int c = run.first; c <= run.last;) {
        const Cell& cell = row[c - 1];
        int n = 0;
        while (c + n <= run.last && row[c + n - 1] == cell && cell.ch == ' ') ++n;
        // A stretch of blanks (a centred line's indent) is erased and
        // stepped over when that is shorter than writing it; not up to the
        // frame's edge, which the cursor cannot step past.
        if (2 * csi_bytes(n) >= n || c + n > SCREEN_COLS) {
            ++c;
            continue;
        }
        put(row, written, c - 1, run.row, out);
        csi(out, 'X', n);
        csi(out, 'C', n);
        std::fill_n(shadow_[run.row - 1].begin() + (c - 1), n, cell);
        c += n;
        written = cur_col_ = c;
    }
    put(row, written, run.last, run.row, out);
}

void Renderer::put(const Cell* row_cells, int first, int last, int row, std::string& out) {
    if (last < first) return;
    for (int c = first; c <= last; ++c) out += shown_char(row_cells[c - 1].ch);
    std::copy(row_cells + first - 1, row_cells + last, shadow_[row - 1].begin() + (first - 1));
    // In the terminal's last column terminals disagree on where the
    // cursor stays; anywhere else it steps right.
    col_known_ = last < cols_;
    cur_col_ = last + 1;
}

void Renderer::set_pen(Pen pen, std::string& out) {
    if (pen_known_ && pen == pen_) return;
    auto fg_code = [](std::uint8_t c) { return c == DEFAULT_COLOUR ? 39 : c < 8 ? 30 + c : 90 + c - 8; };
    auto bg_code = [](std::uint8_t c) { return c == DEFAULT_COLOUR ? 49 : 40 + c; };
    const bool fg = !pen_known_ || pen.fg != pen_.fg, bg = !pen_known_ || pen.bg != pen_.bg;
    if (pen == Pen{DEFAULT_COLOUR, DEFAULT_COLOUR}) csi(out, 'm');
    else if (fg && bg) csi(out, 'm', fg_code(pen.fg), bg_code(pen.bg));
    else csi(out, 'm', fg ? fg_code(pen.fg) : bg_code(pen.bg));
    pen_known_ = true;
    pen_ = pen;
}

// ---- Cursor motion ----------------------------------------------------

bool Renderer::vertical_ok(int row) const {
    // Cursor up and down stop at the scroll region's margins, and from
    // outside the region terminals disagree (pyte pulls the cursor to the
    // nearer margin): a move by rows must end inside the margin it heads to.
    if (!region_known_ || !row_known_) return false;
    return row > cur_row_ ? row <= region_bottom_ : row >= region_top_;
}

bool Renderer::lf_safe() const {
    // A line feed at or below the bottom margin would scroll or be pulled.
    return region_known_ && row_known_ && cur_row_ < region_bottom_;
}

// The ways from the cursor to (col, row), one a rule. Each appends its
// bytes to c and says whether it applies: only when what it starts from
// is known.

bool Renderer::on_row(int row) const { return row_known_ && row == cur_row_; }
bool Renderer::off_row(int row) const { return row_known_ && row != cur_row_; }
bool Renderer::at_col(int col) const { return col_known_ && col == cur_col_; }

// Carriage return: to column 1 of this row, in one byte.
bool Renderer::by_carriage_return(int col, int row, std::string& c) const {
    if (!on_row(row) || col != 1) return false;
    c += '\r';
    return true;
}

// Write again the cells in between, a byte each, when they are in the
// current colours (more than MAX_GAP never beat a skip).
bool Renderer::by_rewriting(int col, int row, std::string& c) const {
    if (!on_row(row) || !col_known_ || !pen_known_ || col <= cur_col_ || col - cur_col_ > MAX_GAP) return false;
    for (int k = cur_col_; k < col; ++k) {
        const Cell& was = shadow_[row - 1][k - 1];
        if (!(Pen{was.fg, was.bg} == pen_)) return false;
        c += shown_char(was.ch);
    }
    return true;
}

// Cursor forward or back by columns (CUF, CUB).
bool Renderer::by_columns(int col, int row, std::string& c) const {
    if (!on_row(row) || !col_known_) return false;
    csi(c, col > cur_col_ ? 'C' : 'D', std::abs(col - cur_col_));
    return true;
}

// To the column, wherever the cursor is on the row (CHA).
bool Renderer::by_column(int col, int row, std::string& c) const {
    if (!on_row(row)) return false;
    csi(c, 'G', col);
    return true;
}

// Line feed: one row down. Output translation may turn it into CR LF, so
// the column after it is known only when it is 1 or set anew (CHA).
bool Renderer::by_line_feed(int col, int row, std::string& c) const {
    if (!off_row(row) || row != cur_row_ + 1 || !lf_safe()) return false;
    if (col == 1) {
        if (!at_col(col)) c += '\r';
        c += '\n';
    } else {
        c += '\n';
        csi(c, 'G', col);
    }
    return true;
}

// Straight up or down (CUU, CUD), the column kept.
bool Renderer::by_rows(int col, int row, std::string& c) const {
    if (!off_row(row) || !vertical_ok(row) || !at_col(col)) return false;
    csi(c, row > cur_row_ ? 'B' : 'A', std::abs(row - cur_row_));
    return true;
}

// Up or down, then to the column: a carriage return first for column 1,
// CHA after for any other.
bool Renderer::by_rows_then_column(int col, int row, std::string& c) const {
    if (!off_row(row) || !vertical_ok(row) || at_col(col)) return false;
    if (col == 1) c += '\r';
    csi(c, row > cur_row_ ? 'B' : 'A', std::abs(row - cur_row_));
    if (col != 1) csi(c, 'G', col);
    return true;
}

// Anywhere, from anywhere (CUP).
bool Renderer::by_position(int col, int row, std::string& c) const {
    csi(c, 'H', row, col);
    return true;
}

// The cheapest bytes from the cursor to (col, row), into s: nothing when
// it is there. The rules come cheapest first, as far as that can be told
// before counting digits, and of equal lengths the first one wins.
void Renderer::motion(int col, int row, std::string& s) const {
    s.clear();
    if (on_row(row) && at_col(col)) return;  // already there
    using Rule = bool (Renderer::*)(int, int, std::string&) const;
    static constexpr Rule RULES[] = {
        &Renderer::by_carriage_return, &Renderer::by_rewriting, &Renderer::by_columns,
        &Renderer::by_column,          &Renderer::by_line_feed, &Renderer::by_rows,
        &Renderer::by_rows_then_column, &Renderer::by_position,
    };
    std::string c;  // a candidate
    for (Rule rule : RULES) {
        c.clear();
        if ((this->*rule)(col, row, c) && (s.empty() || c.size() < s.size())) s = c;
    }
}

void Renderer::move(int col, int row, std::string& out) {
    if (row_known_ && col_known_ && cur_col_ == col && cur_row_ == row) return;
    std::string s;
    motion(col, row, s);
    out += s;
    // Cells written again leave the shadow as it is.
    row_known_ = col_known_ = true;
    cur_col_ = col;
    cur_row_ = row;
}

void Renderer::restore(std::string& out, int col, int row) {
    hand_back(out, col, row);
    invalidate();
}

void Renderer::hand_back(std::string& out, int col, int row) const {
    out += HAND_BACK;  // the region reset homes the cursor
    if (row == 0) {
        if (rows_ > SCREEN_ROWS) {
            csi(out, 'H', SCREEN_ROWS + 1);
        } else {
            csi(out, 'H', rows_);
            out += "\r\n";
        }
    } else if (row != 1 || col != 1) {
        csi(out, 'H', row, col);
    }
}

}  // namespace console
