// The frame on a console's screen buffer: the cell renderer over the
// console's calls, kept in the visible window as the user resizes the
// window or scrolls it through the buffer. Pure, so it runs and is tested
// anywhere.
#pragma once

#include <cstdint>
#include <optional>

#include "console/cells/cell_render.h"
#include "console/screen.h"

namespace console {

// The console's visible window in its buffer.
class ConsoleWindow {
public:
    virtual ~ConsoleWindow() = default;
    // GetConsoleScreenBufferInfo's srWindow, or nothing when it fails.
    virtual std::optional<CellRect> visible() = 0;
    // SetConsoleWindowInfo, absolute; false when the console refused (a
    // window that no longer fits the buffer).
    virtual bool show(const CellRect& window) = 0;
};

class ConsoleScreen {
public:
    // normal: the attributes found at start.
    ConsoleScreen(CellConsole& calls, ConsoleWindow& window, std::uint16_t normal);

    // At start: the window shown, wherever it is in the buffer, is the
    // frame's.
    void start();
    // After a resize and on Ctrl-L: the window is found as before each
    // frame (brought back when the user scrolled it away, the frame moved
    // to it when it has a new size), and the next frame is drawn whole, as
    // the buffer may have been reflowed or written on.
    void resized();
    // One frame; the last one, as the reader leaves. Each first brings
    // back a window the user scrolled away, so that the frame is seen.
    void show(Screen& screen);
    void finish(Screen& screen);

    const CellRenderer& cells() const { return cells_; }

private:
    void follow_window();

    CellConsole& calls_;
    ConsoleWindow& window_;
    CellRenderer cells_;
};

}  // namespace console
