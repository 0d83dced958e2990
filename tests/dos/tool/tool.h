// What the DOS tests' own tools share: the command line and the DOS calls
// they make, on the reader's start-up (console/dos/start.cpp).
#pragma once

#include <cstdint>

namespace tool {

// int 21h with AX, BX, CX, DX; AX as DOS leaves it. Every 32-bit register
// the compiler may keep across it is saved, as some tools run under a
// resident program that changes their upper halves.
inline unsigned dos_call(unsigned ax, unsigned bx = 0, unsigned cx = 0, unsigned dx = 0) {
    asm volatile("pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\tint $0x21\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "cc", "memory");
    return ax & 0xFFFF;
}

// The command tail from the program segment prefix, spaces before it
// skipped, ended by a 0 instead of its carriage return.
inline char* command_tail() {
    // (The address goes through a register: the compiler takes a constant
    // address for a null pointer's neighbour.)
    unsigned psp_tail;
    asm("mov $0x80, %0" : "=r"(psp_tail));
    const int len = *reinterpret_cast<std::uint8_t*>(psp_tail);
    char* tail = reinterpret_cast<char*>(psp_tail + 1);
    tail[len] = 0;
    while (*tail == ' ') ++tail;
    return tail;
}

// A new file NAME (0-terminated) holding size bytes of data.
inline void write_file(const char* name, const void* data, unsigned size) {
    const unsigned handle = dos_call(0x3C00, 0, 0, reinterpret_cast<unsigned>(name));
    dos_call(0x4000, handle, size, reinterpret_cast<unsigned>(data));
    dos_call(0x3E00, handle);
}

}  // namespace tool
