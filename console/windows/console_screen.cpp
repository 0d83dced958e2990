// The frame kept in the console's visible window.
#include "console/windows/console_screen.h"

#include "console/windows/win_console.h"

namespace console {

ConsoleScreen::ConsoleScreen(CellConsole& calls, ConsoleWindow& window, std::uint16_t normal)
    : calls_(calls), window_(window), cells_(normal) {}

void ConsoleScreen::start() {
    if (const auto w = window_.visible()) cells_.set_window(*w);
    cells_.invalidate();
}

void ConsoleScreen::resized() {
    follow_window();
    cells_.invalidate();
}

// A window the user scrolled through the buffer (the same size elsewhere)
// goes back to the frame, never the frame to it, which would write over
// the rows the user scrolled back to read; a new size moves the frame
// instead, as not every resize is reported, and so does a window that
// cannot go back (the buffer shrank under the frame).
void ConsoleScreen::follow_window() {
    const auto w = window_.visible();
    if (!w) return;
    const CellRect& was = cells_.window();
    if (w->width() != was.width() || w->height() != was.height()) cells_.set_window(*w);
    else if (const auto back = window_back(*w, was); back && !window_.show(*back)) cells_.set_window(*w);
}

void ConsoleScreen::show(Screen& screen) {
    follow_window();
    cells_.render(screen, calls_);
}

void ConsoleScreen::finish(Screen& screen) {
    follow_window();
    cells_.finish(screen, calls_);
}

}  // namespace console
