// CYCFEED KEYS: stays resident and types KEYS one at a time, each only when
// a program waits for a key (int 16h AH=00h or 10h with the BIOS keyboard
// buffer empty), and counts the time stamp counter from each key typed to
// the next such wait: the cycles the program took for that key, drawing
// included. Under DOSBox with cputype=pentium_slow and fixed cycles the
// counter counts emulated cycles. KEYS: key letters, each group followed
// by an optional count of its repeats ("np100x"), KEYFEED's letters
// (tests/dos/tool/feed.h) but b:
//   d Down  u Up  n PageDown  p PageUp  h Home  e End  z the letter z  x Esc
// CYCFEED /W FILE (after the program has run) writes the counts, one
// 32-bit number a key in the order typed (0 for a key whose next wait
// never came), from the resident copy found through int 16h.
#include <cstdint>

#include "tests/dos/tool/feed.h"

extern "C" {
std::uint16_t feed_keys[tool::FEED_MAX];
std::uint32_t feed_cycles[tool::FEED_MAX];
std::uint16_t feed_count = 0, feed_next = 0;
std::uint32_t feed_typed_at = 0;
std::uint32_t feed_old16 = 0;
void feed_handler();
}

// The handler: 16-bit code on the caller's stack, its data addressed
// through CS (a .COM's segment holds both). RDTSC changes EAX and EDX
// whole: they are saved whole.
asm(FEED_HANDLER_START R"(
    pushl %eax
    pushl %edx
    pushw %bx
    pushw %cx
    pushw %ds
    rdtsc
    movw $0x40, %bx
    movw %bx, %ds
    movw 0x1A, %bx
    cmpw 0x1C, %bx
    jne 9f                  # a key is there already
    movw %cs:feed_next, %bx
    testw %bx, %bx
    jz 2f
    subl %cs:feed_typed_at, %eax
    shlw $2, %bx
    movl %eax, %cs:feed_cycles-4(%bx)
    movw %cs:feed_next, %bx
2:  cmpw %cs:feed_count, %bx
    jae 9f                  # all typed
    incw %cs:feed_next
    shlw $1, %bx
    movw %cs:feed_keys(%bx), %cx
    movb $0x05, %ah         # AH=05h: the key into the buffer
    pushf
    lcall *%cs:feed_old16
    rdtsc
    movl %eax, %cs:feed_typed_at
9:  popw %ds
    popw %cx
    popw %bx
    popl %edx
    popl %eax
)" FEED_HANDLER_END);

namespace {

// The counts of the copy left resident, at the same offsets in its segment.
void write_counts(const char* name) {
    unsigned segment = 0, offset = 0;
    tool::get_vector(0x16, offset, segment);
    unsigned n = 0;
    asm volatile("pushw %%ds\n\tmov %w1, %%ds\n\tmovzwl (%%bx), %0\n\tpopw %%ds"
                 : "=r"(n)
                 : "r"(segment), "b"(reinterpret_cast<unsigned>(&feed_count)));
    unsigned from = reinterpret_cast<unsigned>(feed_cycles), to = from, words = n * 2;
    asm volatile("pushw %%ds\n\tmov %w3, %%ds\n\trep movsw\n\tpopw %%ds"
                 : "+S"(from), "+D"(to), "+c"(words)
                 : "r"(segment)
                 : "memory");
    tool::write_file(name, feed_cycles, n * 4);
}

}  // namespace

int main() {
    char* p = tool::command_tail();
    if (p[0] == '/' && p[1] == 'W') {
        for (p += 2; *p == ' ';) ++p;
        for (char* q = p; *q; ++q)
            if (*q == ' ' || *q == '\r') *q = 0;
        write_counts(p);
        return 0;
    }
    for (const char* keys = p; *keys;) tool::feed_group(keys, feed_keys, feed_count);
    tool::feed_go_resident(feed_handler, feed_old16);
    return 0;
}
