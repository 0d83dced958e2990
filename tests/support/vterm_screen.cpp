// libvterm behind a small interface, and the cell-by-cell comparison of
// what it shows with the console's screen model.
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <sstream>

#include "console/escape/render.h"

namespace test_support {
namespace {

std::uint8_t colour_of(const VTermColor& c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return console::DEFAULT_COLOUR;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 0xFE;  // RGB: never sent by the reader
}

}  // namespace

std::string Emulator::row_text(int row) const {
    std::string s;
    for (int c = 1; c <= cols_; ++c) {
        std::uint32_t ch = cell(c, row).ch;
        s += ch < 128 ? static_cast<char>(ch) : '?';
    }
    return s;
}

VtermScreen::VtermScreen(int cols, int rows) : Emulator(cols, rows), strict_(cols, rows) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.damage = [](VTermRect r, void* user) {
            return on_damage(r.start_row, r.end_row, r.start_col, r.end_col, user);
        };
        c.moverect = [](VTermRect dest, VTermRect src, void* user) {
            return on_move(dest.start_row, dest.start_col, src.start_row, src.start_col, src.end_row - src.start_row,
                           src.end_col - src.start_col, user);
        };
        return c;
    }();
    damage_all();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

int VtermScreen::on_damage(int start_row, int end_row, int start_col, int end_col, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    for (int r = start_row; r < end_row && r < self->rows_; ++r) {
        self->row_damage_[static_cast<std::size_t>(r)] = 1;
        for (int c = start_col; c < end_col && c < self->cols_; ++c)
            self->damage_[static_cast<std::size_t>(r * self->cols_ + c)] = 1;
    }
    return 1;
}

// libvterm has moved these cells: what was known of them, and whether
// they were damaged, moves with them. Reported this way, the move damages
// nothing.
int VtermScreen::on_move(int dest_row, int dest_col, int src_row, int src_col, int rows, int cols, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    auto& known = self->known_;
    auto& damage = self->damage_;
    self->moving_.clear();
    self->moving_damage_.clear();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::size_t i = self->index(src_col + c + 1, src_row + r + 1);
            self->moving_.push_back(known[i]);
            self->moving_damage_.push_back(damage[i]);
        }
    std::size_t k = 0;
    for (int r = 0; r < rows; ++r) {
        bool any = false;
        for (int c = 0; c < cols; ++c, ++k) {
            const std::size_t i = self->index(dest_col + c + 1, dest_row + r + 1);
            known[i] = self->moving_[k];
            damage[i] = self->moving_damage_[k];
        }
        for (int c = 1; c <= self->cols_ && !any; ++c) any = damage[self->index(c, dest_row + r + 1)];
        self->row_damage_[static_cast<std::size_t>(dest_row + r)] = any;
    }
    return 1;
}

void VtermScreen::damage_all() {
    damage_.assign(static_cast<std::size_t>(cols_ * rows_), 1);
    row_damage_.assign(static_cast<std::size_t>(rows_), 1);
    known_.assign(static_cast<std::size_t>(cols_ * rows_), console::Cell{});
}

void VtermScreen::know(const console::Screen& model) {
    // Outside the frame it stays blank: damage_all() set it so, and a
    // check that passed found it so.
    const int cols = std::min(cols_, console::SCREEN_COLS);
    for (int r = 1; r <= std::min(rows_, console::SCREEN_ROWS); ++r)
        std::copy(&model.at(1, r), &model.at(1, r) + cols, known_.begin() + static_cast<std::ptrdiff_t>(index(1, r)));
    damage_.assign(damage_.size(), 0);
    row_damage_.assign(row_damage_.size(), 0);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    strict_.feed(bytes);
}

void VtermScreen::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    damage_all();  // before libvterm reports damage at the new size
    vterm_set_size(vt_, rows, cols);
    strict_.resize(cols, rows);
}

void VtermScreen::reset(int cols, int rows) {
    resize(cols, rows);
    vterm_screen_reset(screen_, 1);
    strict_ = StrictCursor(cols, rows);
    damage_all();  // as switched on: nothing shown is known to match
}

TermCell VtermScreen::cell(int col, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    return TermCell{c.chars[0] ? c.chars[0] : ' ', colour_of(c.fg, true), colour_of(c.bg, false)};
}

int VtermScreen::cursor_col() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

int VtermScreen::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

std::string differences(const Emulator& term, const console::Screen& model, bool check_cursor) {
    std::ostringstream why;
    for (int r = 1; r <= term.rows(); ++r) {
        for (int c = 1; c <= term.cols(); ++c) {
            const TermCell t = term.cell(c, r);
            console::Cell want{};  // outside the frame: blank, default colours
            if (c <= console::SCREEN_COLS && r <= console::SCREEN_ROWS) want = model.at(c, r);
            const std::uint32_t want_ch = static_cast<unsigned char>(console::shown_char(want.ch));
            const bool unseen_fg = !term.erase_keeps_foreground() && t.ch == ' ' && want_ch == ' ';
            if (t.ch != want_ch || (t.fg != want.fg && !unseen_fg) || t.bg != want.bg) {
                why << "cell (" << c << "," << r << "): terminal '" << static_cast<char>(t.ch < 128 ? t.ch : '?')
                    << "' fg " << int(t.fg) << " bg " << int(t.bg) << ", model '" << static_cast<char>(want_ch)
                    << "' fg " << int(want.fg) << " bg " << int(want.bg) << "\n  terminal row: " << term.row_text(r);
                return why.str();
            }
        }
    }
    if (check_cursor && (term.cursor_col() != model.cursor_col() || term.cursor_row() != model.cursor_row())) {
        why << "cursor: terminal (" << term.cursor_col() << "," << term.cursor_row() << "), model ("
            << model.cursor_col() << "," << model.cursor_row() << ")";
    }
    return why.str();
}

std::string differences(const VtermScreen& term, const console::Screen& model, bool check_cursor) {
    std::string why = differences(static_cast<const Emulator&>(term), model, check_cursor);
    if (why.empty() && check_cursor &&
        (term.strict_cursor().col() != model.cursor_col() || term.strict_cursor().row() != model.cursor_row())) {
        std::ostringstream s;
        s << "cursor, with the scroll region's margins: terminal (" << term.strict_cursor().col() << ","
          << term.strict_cursor().row() << "), model (" << model.cursor_col() << "," << model.cursor_row() << ")";
        why = s.str();
    }
    return why;
}

}  // namespace test_support
