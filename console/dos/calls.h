// One BIOS or DOS call, with every register the compiler relies on kept:
// a resident program, an idle hook or a VESA BIOS may change the upper
// halves of the 32-bit registers, which the compiled code keeps values in.
#pragma once

namespace console::dos {

struct Regs {
    unsigned ax = 0, bx = 0, cx = 0, dx = 0;  // in and out; only the low 16 bits mean anything
    bool carry = false, zero = false;         // the flags the call returned
};

// int N with r's registers. EAX, EBX, ECX and EDX come back as the call
// left them (so the compiler assumes nothing of them); ESI, EDI and EBP are
// saved and restored around it; the flags are read after the restore,
// which changes none.
template <unsigned char N>
inline void call(Regs& r) {
    asm volatile(
        "pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\t"
        "int %[n]\n\t"
        "popl %%edi\n\tpopl %%esi\n\tpopl %%ebp\n\t"
        "setc %[carry]\n\tsetz %[zero]"
        : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), [carry] "=m"(r.carry), [zero] "=m"(r.zero)
        : [n] "i"(N)
        : "cc", "memory");
}

// The program's one segment: a .COM's code, data and stack share it
// (CS = DS = ES = SS).
inline unsigned own_segment() {
    unsigned seg;
    asm("movw %%cs, %w0" : "=r"(seg));
    return seg & 0xFFFF;
}

// The video BIOS and DOS, one copy of each call in the program.
__attribute__((noinline)) inline Regs bios_video(unsigned ax, unsigned bx = 0, unsigned dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    call<0x10>(r);
    return r;
}

__attribute__((noinline)) inline Regs dos(unsigned ax, unsigned bx = 0, unsigned cx = 0, unsigned dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    call<0x21>(r);
    return r;
}

// int 21h with AX for a call that answers a far address in ES:BX: its
// offset, and its segment in segment. ES goes back as it was: the
// program's string copies rely on it being DS.
inline void dos_far_answer(unsigned ax, unsigned& offset, unsigned& segment) {
    unsigned bx = 0, dx = 0;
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

// int 21h AH=35h: the vector.
inline void get_vector(unsigned char vector, unsigned& offset, unsigned& segment) {
    dos_far_answer(0x3500u | vector, offset, segment);
}

// int 21h AH=25h: the vector to DS:DX, the segment given in DS for the call.
inline void set_vector(unsigned char vector, unsigned offset, unsigned segment) {
    unsigned ax = 0x2500u | vector, dx = offset, ds = segment;
    asm volatile(
        "pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\tpushw %%ds\n\t"
        "movw %w2, %%ds\n\tint $0x21\n\t"
        "popw %%ds\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebp"
        : "+a"(ax), "+d"(dx), "+b"(ds)
        :
        : "ecx", "cc", "memory");
}

}  // namespace console::dos
