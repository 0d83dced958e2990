// SCRDUMP FILE: writes the text screen to FILE as the DOS tests compare it:
// the 4000 bytes of video memory (at B000h in mode 7, the monochrome
// adapter's, else at B800h), then the cursor's column and row (from 0)
// and the video mode, as the BIOS reports them. SCRDUMP /XX instead gives
// every cell the attribute XX (hex), to start a program on other colours;
// SCRDUMP /M7 sets video mode 7.
#include <cstdint>

#include "tool.h"

namespace {

std::uint8_t screen[4000 + 3];

}  // namespace

int main() {
    const unsigned mode = console::dos::bios_video(0x0F00).ax & 0xFF;  // AH=0Fh
    const unsigned segment = mode == 7 ? 0xB000u : 0xB800u;
    unsigned from = 0, to = reinterpret_cast<unsigned>(screen), n = 2000;
    asm volatile("pushw %%ds\n\tmov %w3, %%ds\n\tcld\n\trep movsw\n\tpopw %%ds"
                 : "+S"(from), "+D"(to), "+c"(n)
                 : "r"(segment)
                 : "memory");
    const unsigned cursor = console::dos::bios_video(0x0300).dx;  // AH=03h, page 0
    screen[4000] = static_cast<std::uint8_t>(cursor);
    screen[4001] = static_cast<std::uint8_t>(cursor >> 8);
    screen[4002] = static_cast<std::uint8_t>(mode);

    char* name = tool::first_argument();
    if (name[0] == '/' && name[1] == 'M') {
        console::dos::bios_video(0x0007);  // AH=00h
        return 0;
    }
    if (*name == '/') {
        auto digit = [](char c) { return static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); };
        const unsigned attr = digit(name[1]) << 4 | digit(name[2]);
        for (int i = 1; i < 4000; i += 2) screen[i] = static_cast<std::uint8_t>(attr);
        unsigned src = reinterpret_cast<unsigned>(screen), dst = 0, words = 2000;
        asm volatile("pushw %%es\n\tmov %w3, %%es\n\tcld\n\trep movsw\n\tpopw %%es"
                     : "+S"(src), "+D"(dst), "+c"(words)
                     : "r"(segment)
                     : "memory");
        return 0;
    }
    tool::write_file(name, screen, sizeof screen);
    return 0;
}
