// The screen checks the pseudo-terminal tests share, against the manual's
// source text and the viewer's bar texts.
#include "tests/pty/screen_checks.h"

#include <sstream>
#include <vector>

#include "console/notice.h"
#include "tests/pty/pty_session.h"
#include "tests/support/manual_rows.h"

namespace pty_test {

using test_support::Emulator;
using test_support::manual_rows;
using test_support::VtermScreen;

std::string repeat(const std::string& key, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += key;
    return s;
}

std::size_t count(const std::string& text, const std::string& what, std::size_t from) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int last_top_row() { return static_cast<int>(manual_rows().size()) - 1 - (PAGE - 1); }

std::string document_text(int n) {
    std::string s = manual_rows().at(static_cast<std::size_t>(n));
    s.resize(SCREEN_WIDTH - TEXT_COLUMN + 1, ' ');
    return s;
}

std::string cell_difference(const Emulator& t, int col, int row, char ch, int fg, int bg) {
    const test_support::TermCell c = t.cell(col, row);
    const bool unseen_fg = ch == ' ' && !t.erase_keeps_foreground();  // a blank's, where an erase gives none
    if (c.ch == static_cast<unsigned char>(ch) && (fg == ANY || c.fg == fg || unseen_fg) && (bg == ANY || c.bg == bg))
        return "";
    std::ostringstream why;
    why << "cell (" << col << "," << row << ") shows '" << static_cast<char>(c.ch < 128 ? c.ch : '?') << "' fg "
        << int(c.fg) << " bg " << int(c.bg) << ", wanted '" << ch << "' fg " << fg << " bg " << bg << dump(t);
    return why.str();
}

std::string run_difference(const Emulator& t, int row, int col, const std::string& text, int fg, int bg) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::string d = cell_difference(t, col + static_cast<int>(i), row, text[i], fg, bg); !d.empty()) return d;
    return "";
}

std::string outside_difference(const Emulator& t) {
    for (int r = 1; r <= t.rows(); ++r)
        for (int c = 1; c <= t.cols(); ++c)
            if (c > console::SCREEN_COLS || r > console::SCREEN_ROWS)
                if (std::string d = cell_difference(t, c, r, ' ', DEFAULT, DEFAULT); !d.empty()) return "outside the frame: " + d;
    return "";
}

std::string cursor_difference(const Emulator& t, int col, int row) {
    if (t.cursor_col() == col && t.cursor_row() == row) return "";
    return "cursor at (" + std::to_string(t.cursor_col()) + "," + std::to_string(t.cursor_row()) + "), wanted (" +
           std::to_string(col) + "," + std::to_string(row) + ")";
}

std::string page_difference(const Emulator& t, int top) {
    if (std::string d = run_difference(t, TITLE_ROW, 1, TITLE_TEXT, BAR_FG, BAR_BG); !d.empty()) return "title: " + d;
    if (std::string d = run_difference(t, KEY_HELP_ROW, 1, KEY_HELP_TEXT, BAR_FG, BAR_BG); !d.empty()) return "key bar: " + d;
    for (int row : {TITLE_ROW, KEY_HELP_ROW})
        if (std::string d = cell_difference(t, SCREEN_WIDTH, row, ' ', DEFAULT, DEFAULT); !d.empty()) return "bar's last column: " + d;
    for (int row = FIRST_TEXT_ROW; row <= LAST_TEXT_ROW; ++row) {
        const int doc = top + row - FIRST_TEXT_ROW;
        if (std::string d = run_difference(t, row, 1, std::string(TEXT_COLUMN - 1, ' '), ANY, ANY); !d.empty()) return "margin: " + d;
        if (std::string d = run_difference(t, row, TEXT_COLUMN, document_text(doc), TEXT_FG, TEXT_BG); !d.empty())
            return "document row " + std::to_string(doc) + ": " + d;
    }
    if (std::string d = outside_difference(t); !d.empty()) return d;
    return cursor_difference(t, 1, KEY_HELP_ROW);
}

std::string final_clear_difference(const Emulator& t) {
    for (int row = 1; row <= SCREEN_HEIGHT; ++row)
        if (std::string d = run_difference(t, row, 1, std::string(SCREEN_WIDTH, ' '), TEXT_FG, TEXT_BG); !d.empty()) return d;
    if (std::string d = outside_difference(t); !d.empty()) return d;
    return cursor_difference(t, 1, 1);
}

std::string notice_difference(const Emulator& t) {
    const int cols = t.cols(), rows = t.rows();
    // The text from the notice itself; where it stands is checked here
    // on its own terms, centred both ways.
    std::vector<std::string> lines;
    for (const console::NoticeLine& line : console::too_small_notice(cols, rows)) lines.push_back(line.text);
    const std::string blank(static_cast<std::size_t>(cols), ' ');
    int first = 1;
    while (first <= rows && t.row_text(first) == blank) ++first;
    if (first > rows) return "no notice on screen" + dump(t);
    const int n = static_cast<int>(lines.size());
    const int above = first - 1, below = rows - (first - 1 + n);
    if (below < 0 || std::abs(above - below) > 1)
        return "notice not centred down the window: " + std::to_string(above) + " rows above, " + std::to_string(below) +
               " below" + dump(t);
    for (int r = 1; r <= rows; ++r) {
        const int i = r - first;
        if (i < 0 || i >= n) {
            if (t.row_text(r) != blank) return "row " + std::to_string(r) + " should be blank" + dump(t);
            continue;
        }
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const std::string shown = t.row_text(r);
        const std::size_t left = shown.find_first_not_of(' ');
        const int right = cols - static_cast<int>(left) - static_cast<int>(line.size());
        if (shown.compare(left, line.size(), line) != 0 || right < 0 ||
            shown.find_first_not_of(' ', left + line.size()) != std::string::npos)
            return "row " + std::to_string(r) + " should show \"" + line + "\" alone" + dump(t);
        if (std::abs(static_cast<int>(left) - right) > 1)
            return "\"" + line + "\" not centred: " + std::to_string(left) + " columns left, " + std::to_string(right) +
                   " right" + dump(t);
    }
    return "";
}

namespace {
// The check in both terminals a session feeds, libvterm's first.
template <typename Check>
std::string in_both(PtySession& s, Check check) {
    if (std::string d = check(s.screen()); !d.empty()) return d;
    if (std::string d = check(s.xterm()); !d.empty()) return "xterm.js: " + d;
    return "";
}
}  // namespace

std::string page_difference(PtySession& s, int top) {
    return in_both(s, [&](const Emulator& t) { return page_difference(t, top); });
}

std::string final_clear_difference(PtySession& s) {
    return in_both(s, [](const Emulator& t) { return final_clear_difference(t); });
}

std::string notice_difference(PtySession& s) {
    return in_both(s, [](const Emulator& t) { return notice_difference(t); });
}

namespace {
template <typename Terminal>
std::string restored_in(Terminal& t) {
    std::string why;
    t.feed("\x1b[12;40HZ");
    if (std::string d = cell_difference(t, 40, 12, 'Z', DEFAULT, DEFAULT); !d.empty()) why += "colours left set: " + d + "\n";
    t.feed("\x1b[5;" + std::to_string(t.cols()) + "Hab");
    if (t.cell(1, 6).ch != 'b') why += "autowrap left off\n";
    t.feed("\x1b[1;1HTOPMARK\x1b[" + std::to_string(t.rows()) + ";1H\n");
    if (t.row_text(1).rfind("TOPMARK", 0) == 0) why += "a line feed on the last row scrolls no whole window: scroll region left set\n";
    return why;
}
}  // namespace

std::string restored_difference(PtySession& s) {
    return in_both(s, [](auto& t) { return restored_in(t); });
}

int shown_top(const Emulator& t) {
    for (int top = 1; top <= last_top_row(); ++top)
        if (page_difference(t, top).empty()) return top;
    return 0;
}

bool shows_document_rows(const Emulator& t, int top) {
    for (int first = 1; first + PAGE - 1 <= t.rows(); ++first) {
        bool all = true;
        for (int i = 0; i < PAGE && all; ++i)
            all = t.row_text(first + i).substr(TEXT_COLUMN - 1, SCREEN_WIDTH - TEXT_COLUMN + 1) == document_text(top + i);
        if (all) return true;
    }
    return false;
}

}  // namespace pty_test
