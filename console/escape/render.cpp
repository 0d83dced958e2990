// The renderer's frame: its start (a full clear, or the too-small notice),
// the steps in order, and the hand-back that leaves the terminal as found.
#include "console/escape/render.h"

#include <string>

#include "console/escape/cursor_motion.h"
#include "console/escape/sequences.h"
#include "console/notice.h"

namespace console {
namespace {

// Autowrap off, so writing column 80 never wraps or scrolls; scroll
// region reset (which homes the cursor); the whole window blanked in the
// terminal's default colours.
constexpr const char* CLEAR_ALL = "\x1b[m\x1b[?7l\x1b[r\x1b[2J";
// Colours, scroll region (homing the cursor) and autowrap as they were.
constexpr const char* HAND_BACK = "\x1b[m\x1b[r\x1b[?7h";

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
    term_.pen_known = term_.row_known = term_.col_known = term_.region_known = false;
    shown_notice_cols_ = shown_notice_rows_ = -1;
}

void Renderer::full_clear(std::string& out) {
    out += CLEAR_ALL;
    term_.pen_known = true;
    term_.pen = Pen{DEFAULT_COLOUR, DEFAULT_COLOUR};
    term_.region_known = true;
    term_.region_top = 1;
    term_.region_bottom = rows_;
    term_.row_known = term_.col_known = true;
    term_.col = term_.row = 1;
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
    term_.row_known = term_.col_known = false;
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

void Renderer::motion(int col, int row, std::string& s) const {
    cursor_motion(term_, shadow_[row - 1].data(), col, row, s);
}

void Renderer::move(int col, int row, std::string& out) {
    if (term_.row_known && term_.col_known && term_.col == col && term_.row == row) return;
    std::string s;
    motion(col, row, s);
    out += s;
    // Cells written again leave the shadow as it is.
    term_.row_known = term_.col_known = true;
    term_.col = col;
    term_.row = row;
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
