// The viewer fuzz target's checks, kept apart from the input side so that
// they can be built without coverage instrumentation.
#include "fuzz/frame_checks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#define QDOC_FUZZ_NAME "viewer_fuzz"
#include "fuzz/check.h"
#include "console/escape/render.h"
#include "console/notice.h"
#include "tests/support/manual_rows.h"
#include "viewer/viewer.h"

namespace fuzz_checks {
namespace {

// The bars as the viewer writes them: 79 characters each, black on light
// grey; column 80 is never written.
const std::string TITLE = TITLE_TEXT;
const std::string HELP = KEY_HELP_TEXT;

std::string describe(const console::Cell& c) {
    return std::string("'") + console::shown_char(c.ch) + "' fg " + std::to_string(c.fg) + " bg " + std::to_string(c.bg);
}

// Each row's characters as the frame shows them, 80 wide: index 0 the
// title bar, 1.. the text rows for the manual's rows, last the help bar.
const std::vector<std::string>& frame_rows() {
    static const std::vector<std::string> rows = [] {
        std::vector<std::string> r;
        r.push_back(TITLE);
        for (const std::string& line : test_support::manual_rows()) r.push_back("   " + line);
        r.push_back(HELP);
        for (std::string& s : r) s.resize(80, ' ');
        return r;
    }();
    return rows;
}

// Cells are three bytes with no padding: rows compare as memory.
static_assert(sizeof(console::Cell) == 3);
bool same_cells(const console::Cell* a, const console::Cell* b, int n) {
    return std::memcmp(a, b, sizeof(console::Cell) * static_cast<std::size_t>(n)) == 0;
}

// The same rows as cells: the bars black on light grey with column 80 in
// the normal colours, the text rows light grey on black.
using Row = std::array<console::Cell, console::SCREEN_COLS>;
const std::vector<Row>& frame_cells() {
    static const std::vector<Row> cells = [] {
        const auto& rows = frame_rows();
        std::vector<Row> out(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool bar = i == 0 || i == rows.size() - 1;
            for (int c = 0; c < console::SCREEN_COLS; ++c) {
                const auto ch = static_cast<std::uint8_t>(rows[i][static_cast<std::size_t>(c)]);
                out[i][static_cast<std::size_t>(c)] = bar ? (c == 79 ? console::Cell{} : console::Cell{ch, 0, 7})
                                                          : console::Cell{ch, 7, 0};
            }
        }
        return out;
    }();
    return cells;
}

// The frame as a fresh repaint at top would leave it: the bars, and the
// text rows with the manual's lines from column 4 in light grey on black.
// Columns 1 to 3 of a text row are blank, in the first clear's default
// colours or, once a row move has opened the row, in light grey on black.
void check_fresh_frame(const console::Screen& s, int top) {
    const auto& rows = frame_rows();
    const auto& cells = frame_cells();
    for (int r = 1; r <= 25; ++r) {
        const bool bar = r == 1 || r == 25;
        const std::string& want = r == 1 ? rows.front() : r == 25 ? rows.back() : rows[static_cast<std::size_t>(top + r - 1)];
        // The common case at a glance: the row as expected, with its
        // margin in either of its two colourings.
        const Row& expect_row = cells[r == 1 ? 0 : r == 25 ? cells.size() - 1 : static_cast<std::size_t>(top + r - 1)];
        const console::Cell* got = &s.at(1, r);
        const auto margin_ok = [&](int c) {
            return got[c] == expect_row[static_cast<std::size_t>(c)] || (!bar && got[c] == console::Cell{});
        };
        if (margin_ok(0) && margin_ok(1) && margin_ok(2) && same_cells(got + 3, expect_row.data() + 3, 77))
            continue;
        for (int c = 1; c <= 80; ++c) {
            const console::Cell& cell = s.at(c, r);
            console::Cell expect{static_cast<std::uint8_t>(want[static_cast<std::size_t>(c - 1)]), 7, 0};
            if (bar) expect = c == 80 ? console::Cell{} : console::Cell{expect.ch, 0, 7};
            const bool ok = cell == expect || (!bar && c <= 3 && cell == console::Cell{});
            if (!ok)
                fail("model cell (" + std::to_string(c) + "," + std::to_string(r) + ") at top " + std::to_string(top) +
                     ": " + describe(cell) + ", want " + describe(expect));
        }
    }
    CHECK(s.cursor_col() == 1 && s.cursor_row() == 25);
}

// The notice names the window's size as it is now.
void check_notice(const test_support::VtermScreen& term) {
    const std::vector<console::NoticeLine> lines = console::too_small_notice(term.cols(), term.rows());
    for (const console::NoticeLine& notice_line : lines) {
        const std::string& line = notice_line.text;
        bool shown = false;
        for (int r = 1; r <= term.rows() && !shown; ++r) shown = term.row_text(r).find(line) != std::string::npos;
        if (!shown) fail("a window of " + std::to_string(term.cols()) + "x" + std::to_string(term.rows()) +
                         " does not show \"" + line + "\"");
    }
}

}  // namespace

void check_between_keys(const console::Screen& screen) {
    // The viewer asks for input only from read_key, after a dispatch and
    // the repaint.
    CHECK(top_row >= 1 && top_row <= last_top);
    CHECK(last_top == static_cast<int>(test_support::manual_rows().size()) - TEXT_AREA_ROWS);
    CHECK(drawn_top == top_row);
    check_fresh_frame(screen, top_row);
}

void check_left(const console::Screen& screen) {
    const bool up_last = key_code == ESC_CODE && ext_code == SCAN_UP && screen.win_top() == 1 && screen.win_bottom() == 24;
    if (up_last) {
        for (int c = 1; c <= 80; ++c) {
            console::Cell want = c == 80 ? console::Cell{} : console::Cell{static_cast<std::uint8_t>(HELP[c - 1]), 0, 7};
            if (!(screen.at(c, 25) == want)) fail("Esc with Up behind it, but row 25 is not the key-help bar");
        }
    }
    for (int r = 1; r <= (up_last ? 24 : 25); ++r)
        for (int c = 1; c <= 80; ++c)
            if (!(screen.at(c, r) == console::Cell{' ', 7, 0}))
                fail("the screen is not blank after the viewer left: cell (" + std::to_string(c) + "," +
                     std::to_string(r) + ") " + describe(screen.at(c, r)) + ", window rows " +
                     std::to_string(screen.win_top()) + ".." + std::to_string(screen.win_bottom()) +
                     ", last key " + std::to_string(key_code) + "," + std::to_string(ext_code));
}

void check_terminal(test_support::VtermScreen& term, const console::Screen& screen, bool too_small,
                    bool check_cursor) {
    if (too_small) {  // the damage and the model keep until the frame is back
        check_notice(term);
        return;
    }
    for (int r = 1; r <= term.rows(); ++r) {
        const bool in_rows = r <= console::SCREEN_ROWS;
        if (!term.row_damaged(r) &&
            (!in_rows || same_cells(&screen.at(1, r), &term.known(1, r), std::min(term.cols(), console::SCREEN_COLS))))
            continue;
        for (int c = 1; c <= term.cols(); ++c) {
            const bool in_frame = c <= console::SCREEN_COLS && in_rows;
            const console::Cell want = in_frame ? screen.at(c, r) : console::Cell{};
            if (!term.damaged(c, r) && want == term.known(c, r)) continue;
            const test_support::TermCell t = term.cell(c, r);
            if (t.ch != static_cast<unsigned char>(console::shown_char(want.ch)) || t.fg != want.fg || t.bg != want.bg)
                fail("terminal differs from the model: " + test_support::differences(term, screen, check_cursor));
        }
    }
    if (check_cursor) {
        const bool ok = term.cursor_col() == screen.cursor_col() && term.cursor_row() == screen.cursor_row() &&
                        term.strict_cursor().col() == screen.cursor_col() &&
                        term.strict_cursor().row() == screen.cursor_row();
        if (!ok) fail("terminal differs from the model: " + test_support::differences(term, screen, true));
    }
    term.know(screen);
}

}  // namespace fuzz_checks
