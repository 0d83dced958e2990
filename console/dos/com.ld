/* A DOS .COM: one 64 KB segment for code, data and stack, loaded at 100h
   after the program segment prefix. objcopy -O binary gives the file. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)
EXTERN(_start)

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data.rel.ro .data.rel.ro.*)
        *(.data .data.*)
    }
    __file_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(2);
    }
    _end = .;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.*) }
}

/* The stack gets what is left; the host loop and a frame's diff need a
   few hundred bytes of it, the rest is margin. The start refuses to run
   in less memory than the program and that much stack. */
__stack_min = 2048;
__paragraphs_needed = (_end + __stack_min + 15) / 16;
ASSERT(__file_end - 0x100 <= 65280, "QDOC.COM would be larger than a .COM can be")
ASSERT(_end <= 0x10000 - __stack_min, "less than 2 KB would be left for the stack")
