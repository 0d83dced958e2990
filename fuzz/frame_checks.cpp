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

// The bars as the viewer writes them, in BAR_FG on BAR_BG: the last column
// is never written.
const std::string TITLE = TITLE_TEXT;
const std::string HELP = KEY_HELP_TEXT;

std::string describe(const console::Cell& c) {
    return std::string("'") + console::shown_char(c.ch) + "' fg " + std::to_string(c.fg) + " bg " + std::to_string(c.bg);
}

// Each row's characters as the frame shows them, the frame's width: index 0 the
// title bar, 1.. the text rows for the manual's rows, last the help bar.
const std::vector<std::string>& frame_rows() {
    static const std::vector<std::string> rows = [] {
        std::vector<std::string> r;
        r.push_back(TITLE);
        for (const std::string& line : test_support::manual_rows()) r.push_back(std::string(TEXT_COLUMN - 1, ' ') + line);
        r.push_back(HELP);
        for (std::string& s : r) s.resize(SCREEN_WIDTH, ' ');
        return r;
    }();
    return rows;
}

// Cells are three bytes with no padding: rows compare as memory.
static_assert(sizeof(console::Cell) == 3);
bool same_cells(const console::Cell* a, const console::Cell* b, int n) {
    return std::memcmp(a, b, sizeof(console::Cell) * static_cast<std::size_t>(n)) == 0;
}

// The same rows as cells: the bars in their colours with the last column
// in the normal colours, the text rows in the text colours.
using Row = std::array<console::Cell, console::SCREEN_COLS>;
const std::vector<Row>& frame_cells() {
    static const std::vector<Row> cells = [] {
        const auto& rows = frame_rows();
        std::vector<Row> out(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool bar = i == 0 || i == rows.size() - 1;
            for (int c = 0; c < console::SCREEN_COLS; ++c) {
                const auto ch = static_cast<std::uint8_t>(rows[i][static_cast<std::size_t>(c)]);
                out[i][static_cast<std::size_t>(c)] = bar ? (c == SCREEN_WIDTH - 1 ? console::Cell{} : console::Cell{ch, BAR_FG, BAR_BG})
                                                          : console::Cell{ch, TEXT_FG, TEXT_BG};
            }
        }
        return out;
    }();
    return cells;
}

// The frame as a fresh repaint at top would leave it: the bars, and the
// text rows with the manual's lines from TEXT_COLUMN in the text colours.
// The margin of a text row is blank, in the first clear's default colours
// or, once a row move has opened the row, in the text colours.
void check_fresh_frame(const console::Screen& s, int top) {
    const auto& rows = frame_rows();
    const auto& cells = frame_cells();
    for (int r = 1; r <= SCREEN_HEIGHT; ++r) {
        const bool bar = r == TITLE_ROW || r == KEY_HELP_ROW;
        const std::string& want = r == TITLE_ROW ? rows.front() : r == KEY_HELP_ROW ? rows.back() : rows[static_cast<std::size_t>(top + r - 1)];
        // The common case at a glance: the row as expected, with its
        // margin in either of its two colourings.
        const Row& expect_row = cells[r == TITLE_ROW ? 0 : r == KEY_HELP_ROW ? cells.size() - 1 : static_cast<std::size_t>(top + r - 1)];
        const console::Cell* got = &s.at(1, r);
        const auto margin_ok = [&](int c) {
            return got[c] == expect_row[static_cast<std::size_t>(c)] || (!bar && got[c] == console::Cell{});
        };
        const int margin = TEXT_COLUMN - 1;
        bool ok_margin = true;
        for (int c = 0; c < margin; ++c) ok_margin = ok_margin && margin_ok(c);
        if (ok_margin && same_cells(got + margin, expect_row.data() + margin, SCREEN_WIDTH - margin)) continue;
        for (int c = 1; c <= SCREEN_WIDTH; ++c) {
            const console::Cell& cell = s.at(c, r);
            console::Cell expect{static_cast<std::uint8_t>(want[static_cast<std::size_t>(c - 1)]), TEXT_FG, TEXT_BG};
            if (bar) expect = c == SCREEN_WIDTH ? console::Cell{} : console::Cell{expect.ch, BAR_FG, BAR_BG};
            const bool ok = cell == expect || (!bar && c < TEXT_COLUMN && cell == console::Cell{});
            if (!ok)
                fail("model cell (" + std::to_string(c) + "," + std::to_string(r) + ") at top " + std::to_string(top) +
                     ": " + describe(cell) + ", want " + describe(expect));
        }
    }
    CHECK(s.cursor_col() == 1 && s.cursor_row() == KEY_HELP_ROW);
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
    const bool up_last = key_code == ESC_CODE && ext_code == SCAN_UP && screen.win_top() == 1 && screen.win_bottom() == LAST_TEXT_ROW;
    if (up_last) {
        for (int c = 1; c <= SCREEN_WIDTH; ++c) {
            console::Cell want = c == SCREEN_WIDTH ? console::Cell{}
                                                   : console::Cell{static_cast<std::uint8_t>(HELP[c - 1]), BAR_FG, BAR_BG};
            if (!(screen.at(c, KEY_HELP_ROW) == want)) fail("Esc with Up behind it, but the last row is not the key-help bar");
        }
    }
    for (int r = 1; r <= (up_last ? LAST_TEXT_ROW : SCREEN_HEIGHT); ++r)
        for (int c = 1; c <= SCREEN_WIDTH; ++c)
            if (!(screen.at(c, r) == console::Cell{' ', TEXT_FG, TEXT_BG}))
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
