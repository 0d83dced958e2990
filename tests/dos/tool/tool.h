// What the DOS tests' own tools share: the command line and the DOS calls
// they make, on the reader's start-up (console/dos/start.cpp).
#pragma once

#include <cstdint>

#include "console/dos/calls.h"

extern "C" char _end[];  // the linker's: the end of the program's variables

namespace tool {

// int 21h with AX, BX, CX, DX; AX as DOS leaves it, every register the
// compiler keeps values in kept (some tools run under TRASH).
inline unsigned dos_call(unsigned ax, unsigned bx = 0, unsigned cx = 0, unsigned dx = 0) {
    return console::dos::dos(ax, bx, cx, dx).ax & 0xFFFF;
}

using console::dos::get_vector;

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

// The first word of the command tail, ended by a 0.
inline char* first_argument() {
    char* name = command_tail();
    for (char* p = name; *p; ++p)
        if (*p == ' ' || *p == '\r') *p = 0;
    return name;
}

// A new file NAME (0-terminated) holding size bytes of data.
inline void write_file(const char* name, const void* data, unsigned size) {
    const unsigned handle = dos_call(0x3C00, 0, 0, reinterpret_cast<unsigned>(name));
    dos_call(0x4000, handle, size, reinterpret_cast<unsigned>(data));
    dos_call(0x3E00, handle);
}

// int 21h AH=31h: ends, the program up to its last variable kept resident
// (its stack is not: an interrupt handler runs on its caller's).
inline void stay_resident() {
    dos_call(0x3100, 0, 0, (reinterpret_cast<unsigned>(_end) + 15) >> 4);
}

}  // namespace tool
