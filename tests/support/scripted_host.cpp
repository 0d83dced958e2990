// The scripted host and the fresh-repaint comparison.
#include "tests/support/scripted_host.h"

#include <sstream>

#include "tests/support/manual_rows.h"
#include "viewer/viewer.h"

namespace test_support {

ScriptedHost::ScriptedHost(int cols, int rows) : term(cols, rows) { renderer.set_size(cols, rows); }

void ScriptedHost::render(console::Screen& screen) {
    std::string bytes;
    renderer.render(screen, bytes);
    term.feed(bytes);
    frames.push_back(std::move(bytes));
}

void ScriptedHost::show(console::Screen& screen) {
    render(screen);
    if (on_wait) on_wait(screen);
}

void run_viewer_with(ScriptedHost& host) {
    run_viewer_over(host.loop);
    host.render(console::con_screen());
}

std::string frame_differences(const console::Screen& screen, int top) {
    static const std::string title = TITLE_TEXT;
    static const std::string help = KEY_HELP_TEXT;
    const auto& rows = manual_rows();
    std::ostringstream why;
    for (int r = 1; r <= console::SCREEN_ROWS; ++r) {
        const bool bar = r == TITLE_ROW || r == KEY_HELP_ROW;
        std::string want;
        if (r == TITLE_ROW) want = title;
        else if (r == KEY_HELP_ROW) want = help;
        else if (r >= FIRST_TEXT_ROW && r <= LAST_TEXT_ROW)
            want = std::string(TEXT_COLUMN - 1, ' ') + rows.at(static_cast<std::size_t>(top + r - FIRST_TEXT_ROW));
        want.resize(SCREEN_WIDTH, ' ');
        std::string got;
        for (int c = 1; c <= SCREEN_WIDTH; ++c) got += console::shown_char(screen.at(c, r).ch);
        if (got != want) {
            why << "row " << r << " at top " << top << ":\n  got  [" << got << "]\n  want [" << want << "]";
            return why.str();
        }
        for (int c = 1; c <= SCREEN_WIDTH; ++c) {
            const console::Cell& cell = screen.at(c, r);
            if (bar && c < SCREEN_WIDTH && (cell.fg != BAR_FG || cell.bg != BAR_BG)) why << "bar colours wrong at (" << c << "," << r << ")";
            if (!bar && c >= TEXT_COLUMN && r <= LAST_TEXT_ROW && (cell.fg != TEXT_FG || cell.bg != TEXT_BG)) why << "text colours wrong at (" << c << "," << r << ")";
            if (bar && c == SCREEN_WIDTH && !(cell == console::Cell{})) why << "the last column of a bar is not in normal colours";
            if (!why.str().empty()) return why.str();
        }
    }
    return {};
}

}  // namespace test_support
