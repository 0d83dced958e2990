// Handing the screen back from anywhere, a crash handler included: the
// bytes that do it, kept where a handler can read them, and their writing.
#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>

namespace console::posix {

// Frames have been drawn and not handed back.
extern volatile std::sig_atomic_t drawing;

// The bytes that hand the screen back at the current window size.
void set_restore_bytes(std::string_view bytes);

// Writes them within a short deadline; when they find no room, drops the
// output the terminal has not taken and tries once more, and then, when
// the program is about to end (outlive), leaves them to a child that
// writes them once the output takes them. False when the output is stuck.
// written, where given: how many of the bytes are out, or left to that
// child. Async-signal-safe.
bool restore_screen(bool output_cut, bool outlive, std::size_t* written = nullptr);

// Handlers for the signals after which the program cannot go on: the
// terminal is handed back from the handler itself, on a stack of its own.
void install_crash_handlers();

}  // namespace console::posix
