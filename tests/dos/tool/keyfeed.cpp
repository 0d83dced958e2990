// KEYFEED KEYS: stays resident and types KEYS one at a time, each only when
// a program waits for a key (int 16h AH=00h or 10h with the BIOS keyboard
// buffer empty), never on a look whether one is waiting (AH=01h, 11h):
// as a person types after seeing the screen. Whatever runs next gets them,
// through the BIOS or through DOS. KEYS: groups of key letters, each
// followed by an optional count of its repeats ("np100x": PageDown,
// PageUp a hundred times, then Esc):
//   d Down  u Up  n PageDown  p PageUp  h Home  e End  x Esc
//   a, m, z the letters a, m, z  c Ctrl-C
//   b Ctrl-Break (bit 7 of 40:71h set, int 1Bh called, then a 0000h key,
//     as the BIOS does)
// Keys in brackets are typed at once, all put in the buffer at the one
// wait, as a fast typist's keys are there before the program looks
// ("d[xam]": Down, then Esc, a and m together; no Ctrl-Break in brackets,
// at most 15 keys, what the buffer holds).
#include <cstdint>

#include "tool.h"

extern "C" {
std::uint16_t feed_keys[1024];
std::uint16_t feed_count = 0, feed_next = 0;
std::uint32_t feed_old16 = 0;
void feed_handler();
}

// The handler: 16-bit code on the caller's stack, its data addressed
// through CS (a .COM's segment holds both).
asm(R"(
    .pushsection .text, "ax"
    .code16
feed_handler:
    cmpb $0x00, %ah
    je 1f
    cmpb $0x10, %ah
    je 1f
    ljmp *%cs:feed_old16
1:  pushw %ax
    pushw %bx
    pushw %cx
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw 0x1A, %ax
    cmpw 0x1C, %ax
    jne 9f                  # a key is there already
    movw %cs:feed_next, %bx
    cmpw %cs:feed_count, %bx
    jae 9f                  # all typed
    incw %cs:feed_next
    shlw $1, %bx
    movw %cs:feed_keys(%bx), %cx
    cmpw $0xFFFF, %cx
    jne 2f
    orb $0x80, 0x71         # Ctrl-Break: the BIOS sets the break bit (DS is 40h),
    int $0x1B               # calls int 1Bh, then queues 0000h
    xorw %cx, %cx
2:  movb $0x05, %ah         # AH=05h: the key into the buffer
    pushf
    lcall *%cs:feed_old16
    movw %cs:feed_next, %bx # a key typed at once with it follows a mark
    cmpw %cs:feed_count, %bx
    jae 9f
    shlw $1, %bx
    cmpw $0xFFFE, %cs:feed_keys(%bx)
    jne 9f
    addw $2, %cs:feed_next
    movw %cs:feed_keys+2(%bx), %cx
    jmp 2b
9:  popw %ds
    popw %cx
    popw %bx
    popw %ax
    ljmp *%cs:feed_old16
    .code16gcc
    .popsection
)");

namespace {

std::uint16_t key_of(char c) {
    switch (c) {
        case 'd': return 0x5000;
        case 'u': return 0x4800;
        case 'n': return 0x5100;
        case 'p': return 0x4900;
        case 'h': return 0x4700;
        case 'e': return 0x4F00;
        case 'x': return 0x011B;
        case 'a': return 0x1E61;
        case 'm': return 0x326D;
        case 'z': return 0x2C7A;
        case 'c': return 0x2E03;
        case 'b': return 0xFFFF;
        default: return 0;
    }
}

}  // namespace

int main() {
    const char* p = tool::command_tail();
    while (*p) {
        if (*p == '[') {  // typed at once: each key after the first behind a mark
            for (++p; key_of(*p) && feed_count + 2 <= 1024; ++p) {
                if (p[-1] != '[') feed_keys[feed_count++] = 0xFFFE;
                feed_keys[feed_count++] = key_of(*p);
            }
            if (*p == ']') ++p;
            continue;
        }
        const char* group = p;
        while (key_of(*p)) ++p;
        const char* end = p;
        unsigned times = 0;
        bool counted = false;
        for (; *p >= '0' && *p <= '9'; ++p, counted = true) times = times * 10 + static_cast<unsigned>(*p - '0');
        if (!counted) times = 1;
        if (group == end && !counted) {
            ++p;  // a space, or anything else between groups
            continue;
        }
        for (unsigned t = 0; t < times; ++t)
            for (const char* k = group; k < end && feed_count < 1024; ++k) feed_keys[feed_count++] = key_of(*k);
    }
    unsigned segment = 0, offset = 0;
    tool::get_vector(0x16, offset, segment);
    feed_old16 = segment << 16 | offset;
    tool::dos_call(0x2516, 0, 0, reinterpret_cast<unsigned>(&feed_handler));
    tool::stay_resident();
    return 0;
}
