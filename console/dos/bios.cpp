// The DOS host's only contact with the machine: video memory at B800h, the
// video BIOS (int 10h) and DOS (int 21h), each in a few lines of assembly.
#include "console/host.h"
#include "console/dos/dos_host.h"
#include "console/host.h"

namespace console {
namespace {

constexpr unsigned VIDEO_SEGMENT = 0xB800;

// n words from from_seg:from to to_seg:to with rep movsw (SI, DI, CX:
// 16-bit here, which is all a .COM's offsets need), from the last word back
// when backward. Segments go through registers only: an operand addressed
// by the stack would be off by the push.
void move_words(unsigned from_seg, unsigned from, unsigned to_seg, unsigned to, unsigned n, bool backward) {
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\tmov %w3, %%ds\n\tmov %w4, %%es\n\t"
        "test %5, %5\n\tjz 1f\n\tstd\n1:\trep movsw\n\tcld\n\tpopw %%es\n\tpopw %%ds"
        : "+S"(from), "+D"(to), "+c"(n)
        : "r"(from_seg), "r"(to_seg), "r"(static_cast<unsigned>(backward))
        : "cc", "memory");
}

// How many of the n words at ds:from equal those at seg:to, counted from
// the first (or, backward, from the last) up to the first that differs:
// repe cmpsw, which compares in place without a copy.
unsigned same_words(unsigned from, unsigned seg, unsigned to, unsigned n, bool backward) {
    if (n == 0) return 0;
    unsigned left = n;
    unsigned char differ;
    asm volatile(
        "pushw %%es\n\tmov %w4, %%es\n\t"
        "test %5, %5\n\tjz 1f\n\tstd\n1:\trepe cmpsw\n\tsetne %3\n\tcld\n\tpopw %%es"
        : "+S"(from), "+D"(to), "+c"(left), "=qm"(differ)
        : "r"(seg), "r"(static_cast<unsigned>(backward))
        : "cc", "memory");
    return differ ? n - (left & 0xFFFF) - 1 : n;
}

// The program's own segment: a .COM has one for code, data and stack.
unsigned own_segment() {
    unsigned seg;
    asm("movw %%ds, %w0" : "=r"(seg));
    return seg & 0xFFFF;
}

unsigned offset_of(const void* p) { return reinterpret_cast<unsigned>(p); }

class BiosVideo final : public TextVideo {
public:
    void read(int at, int count, std::uint16_t* out) override {
        move_words(VIDEO_SEGMENT, static_cast<unsigned>(at) * 2, own_segment(), offset_of(out),
                   static_cast<unsigned>(count), false);
    }
    void write(int at, int count, const std::uint16_t* cells) override {
        move_words(own_segment(), offset_of(cells), VIDEO_SEGMENT, static_cast<unsigned>(at) * 2,
                   static_cast<unsigned>(count), false);
    }
    void update(int at, int count, const std::uint16_t* cells) override {
        // Compared in place, from each end; only the span between written.
        const unsigned n = static_cast<unsigned>(count), src = offset_of(cells), dst = static_cast<unsigned>(at) * 2;
        const unsigned head = same_words(src, VIDEO_SEGMENT, dst, n, false);
        if (head == n) return;
        const unsigned tail = same_words(src + 2 * (n - 1), VIDEO_SEGMENT, dst + 2 * (n - 1), n - head, true);
        move_words(own_segment(), src + 2 * head, VIDEO_SEGMENT, dst + 2 * head, n - head - tail, false);
    }
    void move(int to, int from, int count) override {
        unsigned src = static_cast<unsigned>(from) * 2, dst = static_cast<unsigned>(to) * 2;
        const unsigned n = static_cast<unsigned>(count);
        const bool backward = dst > src;  // overlapping upward: from the last word back
        if (backward) {
            src += 2 * (n - 1);
            dst += 2 * (n - 1);
        }
        move_words(VIDEO_SEGMENT, src, VIDEO_SEGMENT, dst, n, backward);
    }
    void set_cursor(int col, int row) override {
        // AH=02h: so that the BIOS data area agrees with the screen.
        const unsigned pos = static_cast<unsigned>((row - 1) << 8 | (col - 1));
        asm volatile("int $0x10" : : "a"(0x0200u), "b"(0u), "d"(pos) : "cc", "memory");
    }
};

class DosServices final : public DosInput {
public:
    bool is_device() override {
        unsigned info, ax = 0x4400;
        asm volatile("int $0x21" : "+a"(ax), "=d"(info) : "b"(0u) : "cc", "memory");
        return (info & 0x80) != 0;
    }
    bool code_waiting() override {
        unsigned ax = 0x0B00;
        asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
        return (ax & 0xFF) != 0;
    }
    std::uint8_t read_code() override {
        unsigned ax = 0x0800;
        asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
        return static_cast<std::uint8_t>(ax);
    }
    int read_file(std::uint8_t* buf, int size) override {
        unsigned ax = 0x3F00;
        unsigned char failed;
        asm volatile("int $0x21\n\tsetc %1"
                     : "+a"(ax), "=qm"(failed)
                     : "b"(0u), "c"(static_cast<unsigned>(size)), "d"(reinterpret_cast<unsigned>(buf))
                     : "cc", "memory");
        return failed ? 0 : static_cast<int>(ax & 0xFFFF);
    }
    void interrupt() override {
        asm volatile("int $0x21" : : "a"(0x4C00u));
        __builtin_unreachable();
    }
};

// The attribute of the cell under the cursor, before the mode set clears it.
std::uint8_t attribute_at_cursor() {
    unsigned ax = 0x0800;
    asm volatile("int $0x10" : "+a"(ax) : "b"(0u) : "cc", "memory");
    return static_cast<std::uint8_t>(ax >> 8);
}

void set_mode_2() { asm volatile("int $0x10" : : "a"(0x0002u) : "cc", "memory"); }

BiosVideo video;
DosServices input;
DosHost* the_host = nullptr;

}  // namespace

void host_open() {
    const std::uint8_t normal = attribute_at_cursor();
    set_mode_2();
    static DosHost dos(input, video, con_screen(), normal);
    static InputLoop loop(dos);
    the_host = &dos;
    con_attach(&loop);
}

void host_close() {
    // The mode stays as the reader set it; only the last frame is due.
    if (the_host) the_host->show(con_screen());
}

}  // namespace console
