// The keyboard as the reader reads it on DOS: through the BIOS, with the
// reader's own Ctrl-Break, Ctrl-C and critical-error handlers.
#pragma once

#include <cstdint>

namespace console::dos {

// Installs the handlers (int 1Bh, 23h, 24h), saving what they replace;
// unhook_breaks() puts those back, on every way out of the program.
void hook_breaks();
void unhook_breaks();

// A Ctrl-Break or Ctrl-C seen by the handlers since the last ask.
bool take_break();

// The codes DOS would give for the keys: an extended key is 0, then its
// scan code; Ctrl-C and Ctrl-Break are 3.
class Keyboard {
public:
    bool code_waiting();
    std::uint8_t read_code();
    // A Ctrl-C, or the 0000h the BIOS queues behind a Ctrl-Break, at the
    // head of the keyboard buffer, taken: while standard input is not the
    // keyboard, the keys are not read, but Ctrl-C still ends the reader,
    // and a Ctrl-Break's key is no key for the next program. Any other
    // key stays where it is.
    bool take_break_key();

private:
    std::uint8_t pending_ = 0;  // an extended key's scan code, after its 0 (no scan code is 0)
};

}  // namespace console::dos
