// The cursor-motion rules over what the terminal is known to show.
#include "console/escape/cursor_motion.h"

#include <cstdlib>

#include "console/escape/sequences.h"

namespace console {
namespace {

// The ways from the cursor to (col, row), one a rule. Each appends its
// bytes to c and says whether it applies: only when what it starts from
// is known.
using Rule = bool (*)(const TerminalState& t, const Cell* shown, int col, int row, std::string& c);

bool vertical_ok(const TerminalState& t, int row) {
    // Cursor up and down stop at the scroll region's margins, and from
    // outside the region terminals disagree (pyte pulls the cursor to the
    // nearer margin): a move by rows must end inside the margin it heads to.
    if (!t.region_known || !t.row_known) return false;
    return row > t.row ? row <= t.region_bottom : row >= t.region_top;
}

bool lf_safe(const TerminalState& t) {
    // A line feed at or below the bottom margin would scroll or be pulled.
    return t.region_known && t.row_known && t.row < t.region_bottom;
}

// Carriage return: to column 1 of this row, in one byte.
bool by_carriage_return(const TerminalState& t, const Cell*, int col, int row, std::string& c) {
    if (!t.on_row(row) || col != 1) return false;
    c += '\r';
    return true;
}

// Write again the cells in between, a byte each, when they are in the
// current colours (more than MAX_GAP never beat a skip).
bool by_rewriting(const TerminalState& t, const Cell* shown, int col, int row, std::string& c) {
    if (!t.on_row(row) || !t.col_known || !t.pen_known || col <= t.col || col - t.col > MAX_GAP) return false;
    for (int k = t.col; k < col; ++k) {
        const Cell& was = shown[k - 1];
        if (!(Pen{was.fg, was.bg} == t.pen)) return false;
        c += shown_char(was.ch);
    }
    return true;
}

// Cursor forward or back by columns (CUF, CUB).
bool by_columns(const TerminalState& t, const Cell*, int col, int row, std::string& c) {
    if (!t.on_row(row) || !t.col_known) return false;
    csi(c, col > t.col ? 'C' : 'D', std::abs(col - t.col));
    return true;
}

// To the column, wherever the cursor is on the row (CHA).
bool by_column(const TerminalState& t, const Cell*, int col, int row, std::string& c) {
    if (!t.on_row(row)) return false;
    csi(c, 'G', col);
    return true;
}

// Line feed: one row down. Output translation may turn it into CR LF, so
// the column after it is known only when it is 1 or set anew (CHA).
bool by_line_feed(const TerminalState& t, const Cell*, int col, int row, std::string& c) {
    if (!t.off_row(row) || row != t.row + 1 || !lf_safe(t)) return false;
    if (col == 1) {
        if (!t.at_col(col)) c += '\r';
        c += '\n';
    } else {
        c += '\n';
        csi(c, 'G', col);
    }
    return true;
}

// Straight up or down (CUU, CUD), the column kept.
bool by_rows(const TerminalState& t, const Cell*, int col, int row, std::string& c) {
    if (!t.off_row(row) || !vertical_ok(t, row) || !t.at_col(col)) return false;
    csi(c, row > t.row ? 'B' : 'A', std::abs(row - t.row));
    return true;
}

// Up or down, then to the column: a carriage return first for column 1,
// CHA after for any other.
bool by_rows_then_column(const TerminalState& t, const Cell*, int col, int row, std::string& c) {
    if (!t.off_row(row) || !vertical_ok(t, row) || t.at_col(col)) return false;
    if (col == 1) c += '\r';
    csi(c, row > t.row ? 'B' : 'A', std::abs(row - t.row));
    if (col != 1) csi(c, 'G', col);
    return true;
}

// Anywhere, from anywhere (CUP).
bool by_position(const TerminalState&, const Cell*, int col, int row, std::string& c) {
    csi(c, 'H', row, col);
    return true;
}

}  // namespace

// The rules come cheapest first, as far as that can be told before
// counting digits, and of equal lengths the first one wins.
void cursor_motion(const TerminalState& t, const Cell* shown, int col, int row, std::string& s) {
    s.clear();
    if (t.on_row(row) && t.at_col(col)) return;  // already there
    static constexpr Rule RULES[] = {
        by_carriage_return, by_rewriting, by_columns,          by_column,
        by_line_feed,       by_rows,      by_rows_then_column, by_position,
    };
    std::string c;  // a candidate
    for (Rule rule : RULES) {
        c.clear();
        if (rule(t, shown, col, row, c) && (s.empty() || c.size() < s.size())) s = c;
    }
}

}  // namespace console
