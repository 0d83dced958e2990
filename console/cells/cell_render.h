// Brings a cell console (the Windows console's screen buffer) from what it
// shows, a shadow of the frame, to the cell model, through an interface of
// the console's calls, so it runs and is tested anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/frame_steps.h"
#include "console/screen.h"

namespace console {

// A cell as the console holds it: a UTF-16 character and an attribute byte
// (background * 16 + foreground).
struct ConsoleCell {
    std::uint16_t ch = ' ';
    std::uint16_t attr = 0x07;
    bool operator==(const ConsoleCell&) const = default;
};

// A rectangle of buffer cells, 0-based, right and bottom included.
struct CellRect {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool empty() const { return right < left || bottom < top; }
    bool contains(int col, int row) const { return col >= left && col <= right && row >= top && row <= bottom; }
    bool operator==(const CellRect&) const = default;
};

// The console calls the renderer makes, in screen buffer coordinates.
class CellConsole {
public:
    virtual ~CellConsole() = default;
    // WriteConsoleOutputW: cells row by row, width() of them a row.
    virtual void write(const CellRect& rect, const ConsoleCell* cells) = 0;
    // ScrollConsoleScreenBuffer clipped to rect: its rows move up by count
    // (down when negative); the rows opened take fill; nothing else changes.
    // False when the console refused: then nothing moved.
    virtual bool scroll(const CellRect& rect, int count, ConsoleCell fill) = 0;
    // SetConsoleCursorPosition.
    virtual void set_cursor(int col, int row) = 0;
};

class CellRenderer {
public:
    // normal: the attributes found at start, which the model's
    // DEFAULT_COLOUR stands for.
    explicit CellRenderer(std::uint16_t normal = 0x07) : normal_(normal & 0xFF) {}

    // The visible window (srWindow): the frame sits at its top-left. A
    // change means what it shows is no longer known.
    void set_window(const CellRect& window);
    const CellRect& window() const { return window_; }
    bool too_small() const { return window_.width() < SCREEN_COLS || window_.height() < SCREEN_ROWS; }
    // The frame's cells in the buffer.
    CellRect frame() const { return {window_.left, window_.top, window_.left + SCREEN_COLS - 1, window_.top + SCREEN_ROWS - 1}; }

    // Forget what the console shows: the next frame is written whole.
    void invalidate();

    // One frame: replays the model's row shifts, writes the cells that
    // differ, parks the cursor; takes the screen's shifts. A frame drawn
    // whole (the first, and after a change of window) first blanks the
    // window's cells outside it in the normal colours, as a terminal's
    // clear does, so that what the console held before shows nowhere. On
    // a window too small for the frame, shows a notice instead.
    void render(Screen& screen, CellConsole& con);

    // The last frame, as the reader leaves: on a window too small the
    // notice is blanked instead. The cursor goes where the model has it.
    void finish(Screen& screen, CellConsole& con);

    // Where the cursor goes when the reader is interrupted: the first
    // column of the frame's last row (the host steps to the line below).
    int last_row() const;

    ConsoleCell cell_of(const Cell& cell) const;

private:
    using Row = std::array<ConsoleCell, SCREEN_COLS>;

    template <typename R, typename Target>
    friend void render_steps(R& r, Screen& screen, Target& out);
    bool shadow_known() const { return valid_; }
    void start_fresh(CellConsole& con);
    void park_cursor(int col, int row, CellConsole& con);

    void notice(CellConsole& con);
    void blank(const CellRect& rect, CellConsole& con);
    // Blanks the window right of the frame and below it; what notices
    // painted in the window goes with it.
    void blank_around_frame(CellConsole& con);
    // Blanks what notices painted in the window.
    void clear_notices(CellConsole& con);
    void replay_shifts(const Screen& screen, CellConsole& con);
    void paint(const Screen& screen, CellConsole& con);
    void cursor_to(int col, int row, CellConsole& con);
    int differing(const Screen& screen, int top, int bottom) const;
    bool row_differs(const Screen& screen, int row, int& first, int& last) const;

    std::uint16_t normal_;
    CellRect window_{0, 0, SCREEN_COLS - 1, SCREEN_ROWS - 1};
    bool valid_ = false;  // shadow_ is what the console shows in the frame
    std::array<Row, SCREEN_ROWS> shadow_{}, before_{};
    bool notice_shown_ = false;         // the notice is up for this window
    std::vector<CellRect> notices_;      // what notices painted, until the frame is back
    CursorPark cursor_;
    std::vector<ConsoleCell> cells_;  // a write's cells, kept so frames allocate nothing
};

}  // namespace console
