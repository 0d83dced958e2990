// The attribute byte (background * 16 + foreground) a cell console shows a
// model cell in, for both cell renderers.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace console {

#if !QDOC_VIDEO_CELLS  // those cells hold the attribute itself

// The model's default colours stand for normal's, the console's colours
// at start.
inline std::uint8_t attribute_of(const Cell& cell, std::uint8_t normal) {
    const unsigned fg = cell.fg == DEFAULT_COLOUR ? normal & 0x0F : cell.fg & 0x0F;
    const unsigned bg = cell.bg == DEFAULT_COLOUR ? normal >> 4 : cell.bg & 0x0F;
    return static_cast<std::uint8_t>(bg * 16 + fg);
}
#endif

}  // namespace console
