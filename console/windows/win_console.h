// How the Windows host takes the console over and gives it back: the input
// mode it runs with, which handle it draws on, where the window goes.
// Pure, over the console's mode bits and an interface of its calls.
#pragma once

#include <cstdint>
#include <optional>

#include "console/cells/cell_render.h"

namespace console {

// Input mode bits as Windows defines them (ENABLE_*), so that these parts
// build and are tested anywhere.
namespace win_mode {
constexpr std::uint32_t PROCESSED_INPUT = 0x0001;
constexpr std::uint32_t LINE_INPUT = 0x0002;
constexpr std::uint32_t ECHO_INPUT = 0x0004;
constexpr std::uint32_t WINDOW_INPUT = 0x0008;
constexpr std::uint32_t MOUSE_INPUT = 0x0010;
constexpr std::uint32_t INSERT_MODE = 0x0020;
constexpr std::uint32_t QUICK_EDIT_MODE = 0x0040;
constexpr std::uint32_t EXTENDED_FLAGS = 0x0080;
constexpr std::uint32_t VIRTUAL_TERMINAL_INPUT = 0x0200;
}  // namespace win_mode

// The input mode while the reader runs, from the one the console had: key
// events as they come (no line editing, no echo), resizes reported, no
// mouse, keys as key events rather than VT sequences, Ctrl-C to the
// handler; and QuickEdit off, so that a click starts no selection that
// would hold the reader's output until a key (which it swallows) ends
// it. QuickEdit is only reported, and only changed, with EXTENDED_FLAGS;
// a console that does not report it keeps it as it is, as the reader
// could not give it back. Leaving, the host sets the mode it found.
std::uint32_t reader_input_mode(std::uint32_t found);

// What the host asks of a handle for its output.
class OutputProbe {
public:
    virtual ~OutputProbe() = default;
    // GetConsoleScreenBufferInfo succeeds: a console buffer it can read,
    // which the cell renderer needs.
    virtual bool readable_buffer(void* handle) = 0;
    // A console's output though perhaps not readable (opened write-only),
    // rather than a file, a pipe or the NUL device.
    virtual bool console_output(void* handle) = 0;
    // CONOUT$ opened for reading and writing, or null.
    virtual void* open_console_output() = 0;
    virtual void close(void* handle) = 0;
};

// Where the frame goes: cells on a console buffer, or escape sequences.
struct OutputChoice {
    void* handle = nullptr;
    bool cells = false;   // a console buffer for the cell renderer
    bool opened = false;  // CONOUT$ opened for it: the host closes it at the end
};

// Standard output when it is a readable console buffer; when it is the
// console's but cannot be read, CONOUT$, the same console opened for
// reading too; else (a file, a pipe, or CONOUT$ not to be had) standard
// output for escape sequences.
OutputChoice choose_output(void* standard_output, OutputProbe& probe);

// Before a frame: the window to show again when the user has scrolled the
// visible window away from the frame's (the same size elsewhere in the
// buffer); nothing when it shows the frame's window, or a new size (a
// resize, for which the frame moves instead).
std::optional<CellRect> window_back(const CellRect& shown, const CellRect& frame_window);

}  // namespace console
