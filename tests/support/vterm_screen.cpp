// libvterm behind a small interface, and the cell-by-cell comparison of
// what it shows with the console's screen model.
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include <sstream>

#include "console/render.h"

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
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    strict_.feed(bytes);
}

void VtermScreen::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    vterm_set_size(vt_, rows, cols);
    strict_.resize(cols, rows);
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
            if (t.ch != want_ch || t.fg != want.fg || t.bg != want.bg) {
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
