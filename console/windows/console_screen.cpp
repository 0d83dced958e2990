// The frame kept in the console's visible window.
#include "console/windows/console_screen.h"

#include "console/windows/win_console.h"

namespace console {

ConsoleScreen::ConsoleScreen(CellConsole& calls, ConsoleWindow& window, std::uint16_t normal)
    : calls_(calls), window_(window), cells_(normal) {}

void ConsoleScreen::resized() {
    if (const auto w = window_.visible()) cells_.set_window(*w);
    cells_.invalidate();
}

// A window the user scrolled through the buffer (the same size elsewhere)
// goes back to the frame; a new size moves the frame instead, as not
// every resize is reported.
void ConsoleScreen::follow_window() {
    const auto w = window_.visible();
    if (!w) return;
    const CellRect& was = cells_.window();
    if (w->width() != was.width() || w->height() != was.height()) cells_.set_window(*w);
    else if (const auto back = window_back(*w, was)) window_.show(*back);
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
