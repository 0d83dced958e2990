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

// What the compiler may call for block copies and fills. Written so that
// it cannot turn them back into calls of themselves.
#define QDOC_NO_LIBCALLS __attribute__((optimize("no-tree-loop-distribute-patterns")))

QDOC_NO_LIBCALLS void* memcpy(void* to, const void* from, std::size_t n) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    while (n--) *d++ = *s++;
    return to;
}

QDOC_NO_LIBCALLS void* memmove(void* to, const void* from, std::size_t n) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    if (d < s) {
        while (n--) *d++ = *s++;
    } else {
        while (n--) d[n] = s[n];
    }
    return to;
}

QDOC_NO_LIBCALLS void* memset(void* to, int value, std::size_t n) {
    auto* d = static_cast<unsigned char*>(to);
    while (n--) *d++ = static_cast<unsigned char>(value);
    return to;
}

QDOC_NO_LIBCALLS int memcmp(const void* a, const void* b, std::size_t n) {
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
