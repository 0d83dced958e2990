// KEYDUMP FILE: takes every key waiting in the BIOS keyboard buffer and
// writes each, scan code and character as int 16h gives them, to FILE
// (an empty file when none waits): what a program started next finds typed.
#include <cstdint>

#include "tool.h"

int main() {
    std::uint16_t keys[32];
    unsigned n = 0;
    while (n < sizeof keys / sizeof keys[0]) {
        console::dos::Regs r;
        r.ax = 0x0100;  // a key waiting? (ZF clear: yes)
        console::dos::call<0x16>(r);
        if (r.zero) break;
        r.ax = 0x0000;  // take it
        console::dos::call<0x16>(r);
        keys[n++] = static_cast<std::uint16_t>(r.ax);
    }
    tool::write_file(tool::first_argument(), keys, n * sizeof keys[0]);
    return 0;
}
