// TRASH: stays resident and, on every call of the video BIOS (int 10h),
// the keyboard BIOS (int 16h) and DOS (int 21h), changes the upper halves
// of EBX, ESI, EDI and EBP before it returns, as a 386-aware resident
// program or BIOS may: a program that keeps values in them across a call
// then finds others. The low halves, the other registers and the flags
// come back as the call left them.
#include <cstdint>

#include "tool.h"

extern "C" {
std::uint32_t trash_old[3];
void trash_10();
void trash_16();
void trash_21();
}

// Each hook calls the old handler as an interrupt would, then sets the
// upper halves with instructions that change no flag (mov, pop) and
// returns with the call's flags (retf 2 drops the caller's).
asm(R"(
    .pushsection .text, "ax"
    .code16
    .macro trash_hook name, slot
\name:
    pushf
    lcall *%cs:trash_old + 4 * \slot
    pushw %bx
    movl $0xA5A50000, %ebx
    popw %bx
    pushw %si
    movl $0x5A5A0000, %esi
    popw %si
    pushw %di
    movl $0xDEAD0000, %edi
    popw %di
    pushw %bp
    movl $0xBEEF0000, %ebp
    popw %bp
    lret $2
    .endm
    trash_hook trash_10, 0
    trash_hook trash_16, 1
    trash_hook trash_21, 2
    .code16gcc
    .popsection
)");

int main() {
    const unsigned char vectors[] = {0x10, 0x16, 0x21};
    void (*const hooks[])() = {trash_10, trash_16, trash_21};
    for (int i = 0; i < 3; ++i) {
        unsigned segment = 0, offset = 0;
        tool::get_vector(vectors[i], offset, segment);
        trash_old[i] = segment << 16 | offset;
    }
    for (int i = 0; i < 3; ++i)
        console::dos::set_vector(vectors[i], reinterpret_cast<unsigned>(hooks[i]), console::dos::own_segment());
    tool::stay_resident();
    return 0;
}
