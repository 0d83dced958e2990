// The .COM's start and the little a freestanding C++ program needs from a
// runtime: clear .bss, run the constructors, call main, exit with its code.
#include <cstddef>

int main(int argc, char** argv);

// DOS starts a .COM at 100h with CS = DS = ES = SS and SP near the top of
// the segment. The compiled code is 32-bit code with 16-bit prefixes: it
// addresses the stack through ESP and returns with a 32-bit retl.
asm(R"(
    .pushsection .text.start, "ax"
    .code16
    .globl _start
_start:
    cld
    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    movw $__init_array_start, %si
1:  cmpw $__init_array_end, %si
    jae 2f
    calll *(%si)
    addw $4, %si
    jmp 1b
2:  pushl $0
    pushl $0
    calll main              # main(0, nullptr): the command line is not read
    movb $0x4C, %ah
    int $0x21
    .code16gcc
    .popsection
)");

extern "C" {

// What the compiler may call for block copies and fills, as string
// instructions (ES is DS in a .COM, and the direction flag is kept clear):
// a copy moves four bytes a step. 16-bit offsets are all a .COM has.
void* memcpy(void* to, const void* from, std::size_t n) {
    unsigned d = reinterpret_cast<unsigned>(to), s = reinterpret_cast<unsigned>(from), longs = n >> 2;
    asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
                 : "+D"(d), "+S"(s), "+c"(longs)
                 : "r"(static_cast<unsigned>(n & 3))
                 : "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
    if (to <= from || static_cast<const char*>(from) + n <= static_cast<char*>(to)) return memcpy(to, from, n);
    // Overlapping with the destination above: from the last byte back.
    unsigned d = reinterpret_cast<unsigned>(to) + n - 1, s = reinterpret_cast<unsigned>(from) + n - 1, count = n;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory", "cc");
    return to;
}

void* memset(void* to, int value, std::size_t n) {
    unsigned d = reinterpret_cast<unsigned>(to), count = n;
    asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return to;
}

// A loop the compiler cannot turn back into a call of itself.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) int memcmp(const void* a, const void* b, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    for (; n--; ++p, ++q)
        if (*p != *q) return *p < *q ? -1 : 1;
    return 0;
}

// Objects that live for the whole run: their destructors never run, as
// the program ends with its segment.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void __cxa_pure_virtual() {
    while (true) {
    }
}

}  // extern "C"

// Referenced by the deleting destructors of classes with virtual ones;
// nothing is ever allocated, so nothing is ever deleted.
void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
