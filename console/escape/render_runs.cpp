// The cells that differ from what the terminal shows, found as runs of one
// colour (or a blank tail to erase), ordered by colour and written.
#include "console/escape/render.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/escape/cursor_motion.h"
#include "console/escape/sequences.h"

namespace console {
namespace {

bool is_blank_like(const Cell& a, const Cell& b) { return a.ch == ' ' && a == b; }

}  // namespace

// Cells are three bytes with no padding, so a row compares as memory: the
// common case, a row the terminal already shows, costs one comparison.
static_assert(sizeof(Cell) == 3);
bool Renderer::row_shown(const Screen& screen, int row) const {
    return std::memcmp(&screen.at(1, row), shadow_[row - 1].data(), sizeof(Cell) * SCREEN_COLS) == 0;
}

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
        if (row_shown(screen, r)) continue;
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
        const bool a_now = term_.pen_known && pens_[a] == term_.pen, b_now = term_.pen_known && pens_[b] == term_.pen;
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
        written = term_.col = c;
    }
    put(row, written, run.last, run.row, out);
}

void Renderer::put(const Cell* row_cells, int first, int last, int row, std::string& out) {
    if (last < first) return;
    for (int c = first; c <= last; ++c) out += shown_char(row_cells[c - 1].ch);
    std::copy(row_cells + first - 1, row_cells + last, shadow_[row - 1].begin() + (first - 1));
    // In the terminal's last column terminals disagree on where the
    // cursor stays; anywhere else it steps right.
    term_.col_known = last < cols_;
    term_.col = last + 1;
}

void Renderer::set_pen(Pen pen, std::string& out) {
    if (term_.pen_known && pen == term_.pen) return;
    auto fg_code = [](std::uint8_t c) { return c == DEFAULT_COLOUR ? 39 : c < 8 ? 30 + c : 90 + c - 8; };
    auto bg_code = [](std::uint8_t c) { return c == DEFAULT_COLOUR ? 49 : 40 + c; };
    const bool fg = !term_.pen_known || pen.fg != term_.pen.fg, bg = !term_.pen_known || pen.bg != term_.pen.bg;
    if (pen == Pen{DEFAULT_COLOUR, DEFAULT_COLOUR}) csi(out, 'm');
    else if (fg && bg) csi(out, 'm', fg_code(pen.fg), bg_code(pen.bg));
    else csi(out, 'm', fg ? fg_code(pen.fg) : bg_code(pen.bg));
    term_.pen_known = true;
    term_.pen = pen;
}

}  // namespace console
