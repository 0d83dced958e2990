// What the DOS tests' own tools share: the command line and the DOS calls
// they make, on the reader's start-up (console/dos/start.cpp).
#pragma once

#include <cstdint>

extern "C" char _end[];  // the linker's: the end of the program's variables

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

// int 21h AH=35h: the vector in ES:BX (ES goes back as it was: the
// program's string copies rely on it being DS).
inline void get_vector(unsigned char vector, unsigned& offset, unsigned& segment) {
    unsigned ax = 0x3500u | vector, bx = 0, dx = 0;
    asm volatile(
        "pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\tpushw %%es\n\t"
        "int $0x21\n\tmovw %%es, %%dx\n\t"
        "popw %%es\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebp"
        : "+a"(ax), "+b"(bx), "+d"(dx)
        :
        : "ecx", "cc", "memory");
    offset = bx & 0xFFFF;
    segment = dx & 0xFFFF;
}

// int 21h AH=31h: ends, the program up to its last variable kept resident
// (its stack is not: an interrupt handler runs on its caller's).
inline void stay_resident() {
    dos_call(0x3100, 0, 0, (reinterpret_cast<unsigned>(_end) + 15) >> 4);
}

}  // namespace tool
