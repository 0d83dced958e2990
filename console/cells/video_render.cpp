// The DOS frame diff: against video memory itself, so the program keeps no
// second copy of the screen, and only what changed costs a write.
#include "console/cells/video_render.h"

#include <cstddef>

#include "console/cells/attribute.h"

namespace console {

#if !QDOC_VIDEO_CELLS
namespace {

// A cell's two colour bytes as one number, read at once.
unsigned colours_of(const Cell* cell) {
    std::uint16_t both;
    __builtin_memcpy(&both, &cell->fg, sizeof both);
    static_assert(offsetof(Cell, bg) == offsetof(Cell, fg) + 1);
    return both;
}

}  // namespace

int TextVideo::words_of_run(const Cell* cells, int count, unsigned attribute, std::uint16_t* out) {
    const unsigned colours = colours_of(cells);
    int n = 0;
    do {
        out[n] = static_cast<std::uint16_t>(attribute | cells[n].ch);
    } while (++n < count && colours_of(cells + n) == colours);
    return n;
}

void VideoRenderer::render_row(const Screen& screen, TextVideo& video, int r) {
    std::uint16_t wanted[SCREEN_COLS];
    // The row as video memory should hold it, a run of cells in the same
    // colours at a time: the attribute is worked out once a run. The
    // character goes as it is: the adapter shows every code page 437 glyph.
    const Cell* cell = &screen.at(1, r);
    const Cell* const end = cell + SCREEN_COLS;
    std::uint16_t* out = wanted;
    do {
        const unsigned attribute = static_cast<unsigned>(attribute_of(*cell, normal_)) << 8;
        const int n = video.words_of_run(cell, static_cast<int>(end - cell), attribute, out);
        cell += n;
        out += n;
    } while (cell != end);
    video.update((r - 1) * SCREEN_COLS, SCREEN_COLS, wanted);
}
#endif

void TextVideo::update(int at, int count, const std::uint16_t* cells) {
    std::uint16_t shown[SCREEN_COLS];
    read(at, count, shown);
    int first = 0, last = count - 1;
    while (first < count && cells[first] == shown[first]) ++first;
    if (first == count) return;
    while (cells[last] == shown[last]) --last;
    write(at + first, last - first + 1, cells + first);
}

void VideoRenderer::render(Screen& screen, TextVideo& video) {
    // A move that keeps rows is one block move of video memory; the rows
    // it opens are left to the diff below, which writes them anyway.
    if (!screen.shifts_lost()) {
        for (int i = 0; i < screen.shift_count(); ++i) {
            const RowShift& s = screen.shift(i);
            const int n = s.count > 0 ? s.count : -s.count, kept = s.bottom - s.top + 1 - n;
            if (kept <= 0) continue;
            const int top = (s.top - 1) * SCREEN_COLS;
            if (s.count > 0) video.move(top, top + n * SCREEN_COLS, kept * SCREEN_COLS);
            else video.move(top + n * SCREEN_COLS, top, kept * SCREEN_COLS);
        }
    }
    screen.take_shifts();
    // Only the rows the model changed can differ from video memory, which
    // holds the last frame with the moves above replayed; the first frame
    // finds whatever the screen held.
    const std::uint32_t rows = first_ ? Screen::ALL_ROWS : screen.changed_rows();
    screen.take_changed_rows();
    first_ = false;
#if QDOC_VIDEO_CELLS
    // The model's cells are the words video memory holds, its rows end to
    // end as there: each run of changed rows is compared and written as
    // one block, as cheap as a row's call.
    static_assert(sizeof(Cell) == 2);
    for (std::uint32_t left = rows; left;) {
        const int top = __builtin_ctz(left);
        int end = top;
        while (left >> end & 1u) left &= ~(1u << end++);
        video.update(top * SCREEN_COLS, (end - top) * SCREEN_COLS,
                     reinterpret_cast<const std::uint16_t*>(&screen.at(1, top + 1)));
    }
#else
    for (std::uint32_t left = rows; left; left &= left - 1) render_row(screen, video, __builtin_ctz(left) + 1);
#endif

    const int col = screen.cursor_col(), row = screen.cursor_row();
    if (cursor_.moves_to(col, row)) video.set_cursor(col, row);
}

}  // namespace console
