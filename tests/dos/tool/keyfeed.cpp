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

#include "tests/dos/tool/feed.h"

extern "C" {
std::uint16_t feed_keys[tool::FEED_MAX];
std::uint16_t feed_count = 0, feed_next = 0;
std::uint32_t feed_old16 = 0;
void feed_handler();
}

// The handler: 16-bit code on the caller's stack, its data addressed
// through CS (a .COM's segment holds both).
asm(FEED_HANDLER_START R"(
    pushw %ax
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
)" FEED_HANDLER_END);

int main() {
    using tool::feed_key_of;
    const char* p = tool::command_tail();
    while (*p) {
        if (*p == '[') {  // typed at once: each key after the first behind a mark
            for (++p; feed_key_of(*p) && feed_count + 2u <= tool::FEED_MAX; ++p) {
                if (p[-1] != '[') feed_keys[feed_count++] = 0xFFFE;
                feed_keys[feed_count++] = feed_key_of(*p);
            }
            if (*p == ']') ++p;
            continue;
        }
        tool::feed_group(p, feed_keys, feed_count);
    }
    tool::feed_go_resident(feed_handler, feed_old16);
    return 0;
}
