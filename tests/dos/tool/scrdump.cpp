// SCRDUMP FILE: writes the text screen to FILE as the DOS tests compare it:
// the 4000 bytes of video memory, then the cursor's column and row (from 0)
// and the video mode, as the BIOS reports them. SCRDUMP /XX instead gives
// every cell the attribute XX (hex), to start a program on other colours.
#include <cstdint>

namespace {

std::uint8_t screen[4000 + 3];

void dos_call(unsigned& ax, unsigned bx, unsigned cx, unsigned dx) {
    asm volatile("int $0x21" : "+a"(ax) : "b"(bx), "c"(cx), "d"(dx) : "cc", "memory");
}

}  // namespace

int main() {
    unsigned from = 0, to = reinterpret_cast<unsigned>(screen), n = 2000;
    asm volatile("pushw %%ds\n\tmov %w3, %%ds\n\tcld\n\trep movsw\n\tpopw %%ds"
                 : "+S"(from), "+D"(to), "+c"(n)
                 : "r"(0xB800u)
                 : "memory");
    unsigned ax = 0x0300, cursor;
    asm volatile("int $0x10" : "+a"(ax), "=d"(cursor) : "b"(0u) : "cc", "ecx", "memory");
    screen[4000] = static_cast<std::uint8_t>(cursor);
    screen[4001] = static_cast<std::uint8_t>(cursor >> 8);
    ax = 0x0F00;
    asm volatile("int $0x10" : "+a"(ax) : : "ebx", "cc", "memory");
    screen[4002] = static_cast<std::uint8_t>(ax);

    // The command tail at 80h of the program segment: its length, then
    // the text, a space first.
    // (Its address goes through a register: the compiler takes a constant
    // address for a null pointer's neighbour.)
    unsigned psp_tail;
    asm("mov $0x80, %0" : "=r"(psp_tail));
    const int len = *reinterpret_cast<std::uint8_t*>(psp_tail);
    char* tail = reinterpret_cast<char*>(psp_tail + 1);
    char* name = tail;
    while (*name == ' ') ++name;
    tail[len] = 0;
    for (char* p = name; *p; ++p)
        if (*p == ' ' || *p == '\r') *p = 0;
    if (*name == '/') {
        auto digit = [](char c) { return static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); };
        const unsigned attr = digit(name[1]) << 4 | digit(name[2]);
        for (int i = 1; i < 4000; i += 2) screen[i] = static_cast<std::uint8_t>(attr);
        unsigned src = reinterpret_cast<unsigned>(screen), dst = 0, words = 2000;
        asm volatile("pushw %%es\n\tmov %w3, %%es\n\tcld\n\trep movsw\n\tpopw %%es"
                     : "+S"(src), "+D"(dst), "+c"(words)
                     : "r"(0xB800u)
                     : "memory");
        return 0;
    }
    ax = 0x3C00;
    dos_call(ax, 0, 0, reinterpret_cast<unsigned>(name));
    const unsigned handle = ax & 0xFFFF;
    ax = 0x4000;
    dos_call(ax, handle, sizeof screen, reinterpret_cast<unsigned>(screen));
    ax = 0x3E00;
    dos_call(ax, handle, 0, 0);
    return 0;
}
