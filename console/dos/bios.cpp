// The DOS host's contact with the machine: video memory (at B800h, or at
// B000h on a monochrome adapter), the video BIOS (int 10h), the keyboard
// (console/dos/keyboard) and DOS (int 21h), each in a few lines of assembly.
#include "console/dos/calls.h"
#include "console/dos/dos_host.h"
#include "console/dos/keyboard.h"
#include "console/host.h"

namespace console {
namespace {

using dos::own_segment;
using dos::Regs;

// n words (n dwords when dwords: two cells a step) from from_seg:from to
// to_seg:to with rep movsw or movsl (SI, DI, CX: 16-bit here, which is all
// a .COM's offsets need), from the last one back when backward. Segments go
// through registers only: an operand addressed by the stack would be off
// by the push.
void move_words(unsigned from_seg, unsigned from, unsigned to_seg, unsigned to, unsigned n, bool backward,
                bool dwords = false) {
    if (dwords)
        asm volatile(
            "pushw %%ds\n\tpushw %%es\n\tmov %w3, %%ds\n\tmov %w4, %%es\n\t"
            "test %5, %5\n\tjz 1f\n\tstd\n1:\trep movsl\n\tcld\n\tpopw %%es\n\tpopw %%ds"
            : "+S"(from), "+D"(to), "+c"(n)
            : "r"(from_seg), "r"(to_seg), "r"(static_cast<unsigned>(backward))
            : "cc", "memory");
    else
        asm volatile(
            "pushw %%ds\n\tpushw %%es\n\tmov %w3, %%ds\n\tmov %w4, %%es\n\t"
            "test %5, %5\n\tjz 1f\n\tstd\n1:\trep movsw\n\tcld\n\tpopw %%es\n\tpopw %%ds"
            : "+S"(from), "+D"(to), "+c"(n)
            : "r"(from_seg), "r"(to_seg), "r"(static_cast<unsigned>(backward))
            : "cc", "memory");
}

unsigned offset_of(const void* p) { return reinterpret_cast<unsigned>(p); }

class BiosVideo final : public TextVideo {
public:
    void use_segment(unsigned segment) { segment_ = segment; }

    void read(int at, int count, std::uint16_t* out) override {
        move_words(segment_, static_cast<unsigned>(at) * 2, own_segment(), offset_of(out), static_cast<unsigned>(count),
                   false);
    }
    void write(int at, int count, const std::uint16_t* cells) override {
        move_words(own_segment(), offset_of(cells), segment_, static_cast<unsigned>(at) * 2, static_cast<unsigned>(count),
                   false);
    }
    void update(int at, int count, const std::uint16_t* cells) override {
        // The renderer's counts are whole rows, at whole rows.
        static_assert(SCREEN_COLS % 2 == 0, "a row is whole pairs of cells");
        if (count <= 0) return;
        // Compared in place a pair of cells at a time (repe cmpsl), from
        // the first pair up to one that differs, then from the last pair
        // back to one that differs; only the pairs from the one to the
        // other written. One block of instructions: a row costs little
        // more than its pairs.
        unsigned si = offset_of(cells), di = static_cast<unsigned>(at) * 2, pairs = static_cast<unsigned>(count) / 2, dx;
        asm volatile(
            "pushw %%es\n\tmovw %w4, %%es\n\t"
            "repe cmpsl\n\tje 1f\n\t"
            // SI, DI: past the first pair that differs; CX: the pairs after it.
            "subw $4, %%si\n\tsubw $4, %%di\n\tpushw %%si\n\tpushw %%di\n\t"
            "incw %%cx\n\tmovw %%cx, %%dx\n\tshlw $2, %%cx\n\t"
            "addw %%cx, %%si\n\taddw %%cx, %%di\n\tsubw $4, %%si\n\tsubw $4, %%di\n\tmovw %%dx, %%cx\n\t"
            "std\n\trepe cmpsl\n\tcld\n\t"
            // CX: the pairs before the last that differs, from the first.
            "incw %%cx\n\tpopw %%di\n\tpopw %%si\n\trep movsl\n"
            "1:\tpopw %%es"
            : "+S"(si), "+D"(di), "+c"(pairs), "=&d"(dx)
            : "b"(segment_)
            : "cc", "memory");
    }
#if !QDOC_VIDEO_CELLS
    int words_of_run(const Cell* cells, int count, unsigned attribute, std::uint16_t* out) override {
        // Five instructions a cell: the character under the attribute in
        // AH, stored; on while cells are left (CX) and the next cell's two
        // colour bytes equal the first's (DX). The last compare may read
        // two bytes past the row: still the screen model's own memory.
        unsigned colours;
        __builtin_memcpy(&colours, &cells->fg, 2);
        colours &= 0xFFFF;
        unsigned si = offset_of(cells), di = offset_of(out), left = static_cast<unsigned>(count);
        asm volatile("1:\tmovb (%%si), %%al\n\tstosw\n\taddw $3, %%si\n\tcmpw 1(%%si), %%dx\n\tloope 1b"
                     : "+S"(si), "+D"(di), "+c"(left), "+a"(attribute)
                     : "d"(colours)
                     : "cc", "memory");
        return count - static_cast<int>(left & 0xFFFF);
    }
#endif
    void move(int to, int from, int count) override {
        unsigned src = static_cast<unsigned>(from) * 2, dst = static_cast<unsigned>(to) * 2;
        const bool dwords = !(count & 1);  // whole rows: two cells a step
        const unsigned step = dwords ? 4 : 2, n = static_cast<unsigned>(count) * 2 / step;
        const bool backward = dst > src;  // overlapping upward: from the last one back
        if (backward) {
            src += step * (n - 1);
            dst += step * (n - 1);
        }
        move_words(segment_, src, segment_, dst, n, backward, dwords);
    }
    void set_cursor(int col, int row) override {
        // AH=02h: so that the BIOS data area agrees with the screen.
        dos::bios_video(0x0200, 0, static_cast<unsigned>((row - 1) << 8 | (col - 1)));
    }

private:
    unsigned segment_ = 0xB800;
};

class DosServices final : public DosInput {
public:
    int device_info() override {
        const Regs r = dos::dos(0x4400, 0);
        return r.carry ? -1 : static_cast<int>(r.dx & 0xFFFF);
    }
    bool code_waiting() override { return keyboard_.code_waiting(); }
    std::uint8_t read_code() override { return keyboard_.read_code(); }
    int read_file(std::uint8_t* buf, int size) override {
        const Regs r = dos::dos(0x3F00, 0, static_cast<unsigned>(size), offset_of(buf));
        return r.carry ? 0 : static_cast<int>(r.ax & 0xFFFF);
    }
    bool input_ready() override {
        const Regs r = dos::dos(0x4406, 0);
        return !r.carry && (r.ax & 0xFF) == 0xFF;
    }
    void idle() override {
        // AX=1680h (int 2Fh): AL=0 when a multitasker (Windows, OS/2, a
        // DPMI host) took the time back; on plain DOS the processor waits
        // for the next interrupt: the timer's tick or a key.
        asm volatile(
            "pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\tmovw $0x1680, %%ax\n\tint $0x2F\n\t"
            "popl %%edi\n\tpopl %%esi\n\tpopl %%ebp\n\ttestb %%al, %%al\n\tjz 1f\n\tsti\n\thlt\n1:"
            :
            :
            : "eax", "ebx", "ecx", "edx", "cc", "memory");
    }
    bool break_requested() override {
        const bool key = keyboard_.take_break_key();  // first: a Ctrl-Break's 0000h goes with its flag
        return dos::take_break() || key;
    }
    void interrupt() override {
        dos::unhook_breaks();
        dos::dos(0x4C00);
        __builtin_unreachable();
    }

private:
    dos::Keyboard keyboard_;
};

// The attribute of the cell under the cursor, before the mode set clears it.
std::uint8_t attribute_at_cursor() { return static_cast<std::uint8_t>(dos::bios_video(0x0800).ax >> 8); }

BiosVideo video;
DosServices input;
DosHost* the_host = nullptr;

}  // namespace

// The BIOS text modes set below are 80x25, and the frame is video memory's
// page as it is.
static_assert(SCREEN_COLS == 80 && SCREEN_ROWS == 25, "the DOS build's screen is the 80x25 text mode");

void host_open() {
    const std::uint8_t normal = attribute_at_cursor();
    // A monochrome adapter (MDA, Hercules, EGA on a monochrome display) has
    // only mode 7, its text at B000h with the attributes that matter here
    // (07h, 70h) meaning what they mean in colour; everything else gets
    // 80x25 colour text, a VGA in mode 7 too when its display is colour
    // (AX=1A00h: AL=1Ah where the call exists, BL the active display).
    const Regs display = dos::bios_video(0x1A00);
    const unsigned code = display.bx & 0xFF;
    const bool colour_vga = (display.ax & 0xFF) == 0x1A && code != 0x01 && code != 0x07 && code != 0x0B;
    const bool mono = (dos::bios_video(0x0F00).ax & 0x7F) == 7 && !colour_vga;  // AH=0Fh: the mode
    video.use_segment(mono ? 0xB000 : 0xB800);
    dos::bios_video(mono ? 0x0007 : 0x0002);
    dos::hook_breaks();
    con_screen().set_normal(normal);
    static DosHost dos(input, video, con_screen(), normal);
    static InputLoop loop(dos);
    the_host = &dos;
    con_attach(&loop);
}

void host_close() {
    // The mode stays as the reader set it; only the last frame is due.
    if (the_host) the_host->show(con_screen());
    dos::unhook_breaks();
}

}  // namespace console
