// STATE86 FILE: what VECDUMP and SCRDUMP write, in one file, from 8086 code
// alone, for the processors the reader refuses (the other tools start as
// it does, and need a 386): the screen as SCRDUMP gives it (4000 bytes of
// video memory, the cursor's column and row, the mode), then what VECDUMP
// gives (the 256 vectors, the byte at 40:71h and a 0, 64 memory control
// records of four 16-bit numbers: segment, signature, owner, size).
// Its own start: no C++ runs, so none of the reader's start-up is linked.
asm(R"(
    .pushsection .text.start, "ax"
    .code16
    .globl _start
_start:
    cld
    mov $0x0300, %ax        # the cursor: DL column, DH row (page 0)
    xor %bx, %bx
    int $0x10
    mov %dx, %bp
    mov $0x0F00, %ax        # the mode in AL
    int $0x10
    push %ax
    mov $0xB800, %bx
    cmp $7, %al
    jne 1f
    mov $0xB000, %bx
1:  mov $state_buf, %di
    push %ds
    mov %bx, %ds
    xor %si, %si
    mov $2000, %cx
    rep movsw
    pop %ds
    mov %bp, %ax
    stosw
    pop %ax
    stosb
    push %ds                # the vectors, then the break bit
    xor %ax, %ax
    mov %ax, %ds
    xor %si, %si
    mov $512, %cx
    rep movsw
    mov $0x40, %ax
    mov %ax, %ds
    mov 0x71, %al
    pop %ds
    stosb
    xor %al, %al
    stosb
    push %es                # AH=52h: the first record is the word before ES:BX
    mov $0x5200, %ax
    int $0x21
    mov %es:-2(%bx), %ax
    pop %es
    mov $64, %cx
2:  push %ds
    mov %ax, %ds
    mov 0, %dl
    mov 1, %si
    mov 3, %bx
    pop %ds
    cmp $0x4D, %dl
    je 3f
    cmp $0x5A, %dl
    jne 4f
3:  stosw
    push %ax
    mov %dl, %al
    xor %ah, %ah
    stosw
    mov %si, %ax
    stosw
    mov %bx, %ax
    stosw
    pop %ax
    cmp $0x5A, %dl
    je 4f
    add %bx, %ax
    inc %ax
    loop 2b
4:  mov $state_end, %cx     # zeros after the last record
    sub %di, %cx
    xor %al, %al
    rep stosb
    mov $0x81, %si          # the file's name: the first word of the command tail
5:  cmpb $0x20, (%si)
    jne 6f
    inc %si
    jmp 5b
6:  mov %si, %dx
7:  cmpb $0x0D, (%si)
    je 8f
    cmpb $0x20, (%si)
    je 8f
    inc %si
    jmp 7b
8:  movb $0, (%si)
    mov $0x3C00, %ax
    xor %cx, %cx
    int $0x21
    mov %ax, %bx
    mov $0x4000, %ax
    mov $state_end - state_buf, %cx
    mov $state_buf, %dx
    int $0x21
    mov $0x3E00, %ax
    int $0x21
    mov $0x4C00, %ax
    int $0x21
    .globl __state86_end
__state86_end:
    .popsection
    .pushsection .bss
state_buf:
    .skip 4003 + 1026 + 512
state_end:
    .popsection
)");
