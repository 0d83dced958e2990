// Brings the text screen's video memory to the cell model: the model's row
// moves as block moves, then, in the rows the model changed, only the
// cells that differ from what it holds.
#pragma once

#include <cstdint>

#include "console/frame_steps.h"
#include "console/screen.h"

namespace console {

// Video memory of the 80x25 text screen: cells row after row, each a
// character in the low byte and an attribute (background * 16 +
// foreground) in the high byte, as a 16-bit read at B800:0000 (B000:0000
// on a monochrome adapter) sees them.
class TextVideo {
public:
    virtual ~TextVideo() = default;
    // count cells from cell index at (0..1999) into out.
    virtual void read(int at, int count, std::uint16_t* out) = 0;
    virtual void write(int at, int count, const std::uint16_t* cells) = 0;
    // count cells (at most a row; whole rows when the model's cells are
    // video words) from index at, of which only those from the first to
    // the last that differ from what video memory holds are written.
    // Video memory that can compare in place says so here; this one reads
    // the cells back (at most a row) and compares them.
    virtual void update(int at, int count, const std::uint16_t* cells);
#if !QDOC_VIDEO_CELLS
    // The words this video memory holds for the cells from the first on
    // that share its colours, at most count (at least 1): each attribute
    // (the run's, already in the high byte) | the cell's character, into
    // out; returns how many. The one loop that runs for every cell a frame
    // changes, so video memory on a slow machine may have a faster one.
    virtual int words_of_run(const Cell* cells, int count, unsigned attribute, std::uint16_t* out);
#endif
    // count cells from index from to index to; the ranges may overlap.
    virtual void move(int to, int from, int count) = 0;
    // The BIOS cursor, screen-absolute and 1-based.
    virtual void set_cursor(int col, int row) = 0;
};

class VideoRenderer {
public:
    // normal: the attribute found at start, which the model's
    // DEFAULT_COLOUR stands for; its blink bit is not taken. (Cells that
    // are video words hold their attribute: Screen::set_normal.)
    explicit VideoRenderer(std::uint8_t normal = 0x07) : normal_(normal & 0x7F) {}

    // One frame: replays the model's row moves (and takes them), writes
    // each changed row's cells from the first to the last that differ (a
    // run of changed rows as one, when the cells are video words), taking
    // the changed rows, and sets the cursor where the model has it when it
    // has moved.
    void render(Screen& screen, TextVideo& video);

private:
#if !QDOC_VIDEO_CELLS
    void render_row(const Screen& screen, TextVideo& video, int r);
#endif

    std::uint8_t normal_;
    bool first_ = true;  // nothing known of video memory yet: every row is compared
    CursorPark cursor_;
};

}  // namespace console
