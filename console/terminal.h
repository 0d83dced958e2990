// The host terminal: raw mode, signals, window size, waiting for input and
// writing frames. The only part of the program that touches descriptors.
#pragma once

namespace console {

// Takes over standard input and output and attaches itself as the
// console's backend. Works on plain bytes when they are not terminals.
void terminal_open();

// Shows the last frame and hands the terminal back as it was found.
void terminal_close();

}  // namespace console
