// The .COM's start and the little a freestanding C++ program needs from a
// runtime: clear .bss, run the constructors, call main, exit with its code.
#include <cstddef>

int main(int argc, char** argv);

// DOS starts a .COM at 100h with CS = DS = ES = SS and SP near the top of
// the segment. Up to the 386 check the code is 8086 code, which every x86
// runs; then the memory check, before anything is written: DOS may give a
// .COM less than 64 KB, and the stack then starts above what it gave. SP
// goes to the top of the memory given (at most the segment's). The
// compiled code is 32-bit code with 16-bit prefixes: it addresses the
// stack through ESP and returns with a 32-bit retl.
asm(R"(
    .pushsection .text.start, "ax"
    .code16
    # FLAGS set from AX, and read back into AX: what the processor kept.
    .macro flags_kept
    push %ax
    popf
    pushf
    pop %ax
    .endm
    .globl _start
_start:
    cld
    # An 8086 or 80186 keeps FLAGS bits 12-15 set, a 286 in real mode keeps
    # them clear; only a 386 or later lets bits 12-14 be set.
    pushf
    pop %cx
    mov %cx, %ax
    and $0x0FFF, %ax
    flags_kept
    and $0xF000, %ax
    cmp $0xF000, %ax
    je .Lold_cpu
    mov %cx, %ax
    or $0x7000, %ax
    flags_kept
    push %cx
    popf
    test $0x7000, %ax
    jz .Lold_cpu
    # The memory DOS gave: from this segment to the paragraph at PSP 02h.
    mov 0x02, %ax
    mov %cs, %bx
    sub %bx, %ax
    jb .Lno_memory
    cmp $0x1000, %ax
    jb 1f
    mov $0x1000, %ax
1:  mov %ax, %bx
    mov $4, %cl
    shl %cl, %bx
    mov %bx, %sp            # 0 for the whole segment: the first push goes to FFFEh
    cmp $__paragraphs_needed, %ax
    jb .Lno_memory
    .globl __start_8086_end
__start_8086_end:
    .code16gcc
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
2:  xorl %eax, %eax        # main(0, nullptr), in registers (-mregparm=3):
    xorl %edx, %edx         # the command line is not read
    calll main
    movb $0x4C, %ah
    int $0x21
    .code16
    # One line on standard error (AH=40h, handle 2), then error level 1.
    .globl __start_refusals
__start_refusals:
.Lold_cpu:
    mov $.Lcpu_text, %dx
    mov $.Lcpu_end - .Lcpu_text, %cx
    jmp 3f
.Lno_memory:
    mov $.Lmemory_text, %dx
    mov $.Lmemory_end - .Lmemory_text, %cx
3:  mov $2, %bx
    mov $0x40, %ah
    int $0x21
    mov $0x4C01, %ax
    int $0x21
    .globl __start_refusals_end
__start_refusals_end:
.Lcpu_text:
    .ascii "QDOC needs a 386 or later.\r\n"
.Lcpu_end:
.Lmemory_text:
    .ascii "Not enough free memory for QDOC.\r\n"
.Lmemory_end:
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
