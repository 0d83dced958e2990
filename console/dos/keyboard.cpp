// The keyboard through the BIOS (int 16h), which checks for no break, and
// the reader's own Ctrl-Break and Ctrl-C handlers (int 1Bh, int 23h) and
// critical-error handler (int 24h), each put back on every way out.
#include "console/dos/keyboard.h"

#include "console/dos/calls.h"
#include "console/dos/dos_host.h"

extern "C" {
// Set by the handlers below; read and cleared by the key reads.
volatile std::uint8_t qdoc_break_seen = 0;
void qdoc_break_handler();
void qdoc_critical_handler();
}

// Interrupt handlers: 16-bit code on whatever stack was in use, the flag
// addressed through CS (a .COM's one segment). The BIOS calls int 1Bh on
// Ctrl-Break and then queues a 0000h key; DOS calls int 23h when one of
// its calls finds a Ctrl-C, and resumes the call after an iret. Before it
// calls int 1Bh the BIOS sets bit 7 of 40:71h, which some DOSes (FreeDOS)
// read at their next call as a break of their own, ending the program
// (and a batch file) over the frame: the break is the reader's, so the bit
// is cleared. Int 24h fails the call that met a disk error, so the
// program's own way out runs.
asm(R"(
    .pushsection .text, "ax"
    .code16
qdoc_break_handler:
    movb $1, %cs:qdoc_break_seen
    pushw %ds
    pushw $0x40
    popw %ds
    andb $0x7F, 0x71
    popw %ds
    iret
qdoc_critical_handler:
    movb $3, %al
    iret
    .code16gcc
    .popsection
)");

namespace console::dos {
namespace {

constexpr unsigned char HOOKED[] = {0x1B, 0x23, 0x24};
unsigned saved[sizeof HOOKED][2];  // offset and segment of each vector found
bool hooked = false;

void (*handler_of(unsigned char vector))() { return vector == 0x24 ? qdoc_critical_handler : qdoc_break_handler; }

// Keys with the enhanced keyboard's services (AH=10h, 11h) where the BIOS
// has them (bit 4 at 40:96h), so that F11, F12 and the grey keys come too.
unsigned enhanced() {
    unsigned flags;
    asm("pushw %%es\n\tmovw $0x40, %w0\n\tmovw %w0, %%es\n\tmovzbl %%es:0x96, %0\n\tpopw %%es" : "=r"(flags));
    return (flags & 0x10) ? 0x1000u : 0u;
}

}  // namespace

void hook_breaks() {
    if (hooked) return;
    for (unsigned i = 0; i < sizeof HOOKED; ++i) get_vector(HOOKED[i], saved[i][0], saved[i][1]);
    for (unsigned i = 0; i < sizeof HOOKED; ++i)
        set_vector(HOOKED[i], reinterpret_cast<unsigned>(handler_of(HOOKED[i])), own_segment());
    hooked = true;
}

void unhook_breaks() {
    if (!hooked) return;
    for (unsigned i = 0; i < sizeof HOOKED; ++i) set_vector(HOOKED[i], saved[i][0], saved[i][1]);
    hooked = false;
}

bool take_break() {
    const bool seen = qdoc_break_seen;
    qdoc_break_seen = 0;
    return seen;
}

bool Keyboard::code_waiting() {
    if (pending_ || qdoc_break_seen) return true;
    Regs r;
    r.ax = 0x0100 | enhanced();  // AH=01h: ZF set when no key is waiting
    call<0x16>(r);
    return !r.zero;
}

bool Keyboard::take_break_key() {
    Regs r;
    r.ax = 0x0100 | enhanced();
    call<0x16>(r);
    if (r.zero || (codes_of_key(r.ax & 0xFFFF).first != CTRL_C_CODE)) return false;
    r.ax = enhanced();  // taken: AH=00h
    call<0x16>(r);
    return true;
}

std::uint8_t Keyboard::read_code() {
    if (pending_) {
        const std::uint8_t scan = pending_;
        pending_ = 0;
        return scan;
    }
    unsigned key = 0;
    if (!qdoc_break_seen) {
        Regs r;
        r.ax = enhanced();  // AH=00h: waits for a key
        call<0x16>(r);
        key = r.ax & 0xFFFF;
    }
    // Ctrl-Break: the handler saw it (its 0000h key may follow: a 3 again).
    if (qdoc_break_seen) {
        qdoc_break_seen = 0;
        return CTRL_C_CODE;
    }
    const KeyCodes codes = codes_of_key(key);
    pending_ = codes.second;
    return codes.first;
}

}  // namespace console::dos
