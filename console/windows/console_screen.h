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
    // SetConsoleWindowInfo, absolute.
    virtual void show(const CellRect& window) = 0;
};

class ConsoleScreen {
public:
    // normal: the attributes found at start.
    ConsoleScreen(CellConsole& calls, ConsoleWindow& window, std::uint16_t normal);

    // The window as it is now is the frame's: at start, and after a resize
    // (the buffer may have been reflowed, so the next frame is whole).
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
