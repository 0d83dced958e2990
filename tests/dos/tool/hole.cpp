// HOLE PARAGRAPHS PROGRAM [ARGUMENTS]: runs PROGRAM (with HOLE's standard
// input and output) in a hole of that many 16-byte paragraphs, the largest
// block of memory DOS has free, with a block of HOLE's own right above it.
// PROGRAM's environment, whose size each DOS chooses (DOSBox's is 9
// paragraphs, DOSBox-X's 72), is not taken from the hole: DOS puts it
// first, in the lowest free block that holds it, and a free block of 256
// paragraphs lies below the hole for it; the program then gets the
// largest free block, the whole hole. Then HOLE writes HOLE.TXT:
// PROGRAM's exit code (FFFFh when DOS could not run it), and 1 when the
// block above and its memory control record are as they were (0 when
// PROGRAM wrote past its memory), as two 16-bit numbers; and HOLE.ERR:
// what PROGRAM wrote to standard error. Bytes 6 to 15
// of one paragraph changed are no damage: DOSBox's loader writes a
// program's first stack frame there, at offsets FFF6h-FFFFh of a .COM's
// segment however little memory it gave, before the program runs.
#include <cstdint>

#include "tool.h"

extern "C" {
std::uint16_t hole_saved_sp = 0;
}

namespace {

constexpr unsigned CHECKED = 4096;  // bytes of the block above that are checked
constexpr std::uint8_t PATTERN = 0xA5;
constexpr unsigned ENVIRONMENT_ROOM = 256;  // paragraphs below the hole for PROGRAM's environment

// int 21h with ES for the call (AH=49h, 4Ah name a block by it).
unsigned dos_call_es(unsigned ax, unsigned es, unsigned bx, bool& failed) {
    unsigned char carry;
    asm volatile(
        "pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\tpushw %%es\n\tmovw %w2, %%es\n\t"
        "int $0x21\n\tpopw %%es\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebp\n\tsetc %3"
        : "+a"(ax), "+b"(bx), "+d"(es), "=m"(carry)
        :
        : "ecx", "cc", "memory");
    failed = carry;
    return (ax & 0xFFFF) | (bx & 0xFFFF) << 16;  // AX, and BX (the largest block after a failed 48h)
}

// count bytes at segment:0 set to value, or counted where they equal it.
void fill_far(unsigned segment, unsigned count, std::uint8_t value) {
    unsigned di = 0;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep stosb\n\tpopw %%es"
                 : "+D"(di), "+c"(count)
                 : "a"(value), "r"(segment)
                 : "memory");
}
unsigned byte_at(unsigned segment, unsigned offset) {
    unsigned byte;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovzbl %%es:(%2), %0\n\tpopw %%es"
                 : "=r"(byte)
                 : "r"(segment), "r"(offset)
                 : "memory");
    return byte & 0xFF;
}

// The count bytes at segment:0 still hold value, but for the loader's
// frame: bytes 6 to 15 of one paragraph.
bool unchanged_far(unsigned segment, unsigned count, std::uint8_t value) {
    int frame = -1;  // the paragraph of the first change
    for (unsigned i = 0; i < count; ++i) {
        if (byte_at(segment, i) == value) continue;
        if (frame < 0 && i % 16 >= 6) frame = static_cast<int>(i / 16);
        if (frame != static_cast<int>(i / 16) || i % 16 < 6) return false;
    }
    return true;
}

// AX=4B00h: runs name with the parameter block at params; SS:SP come back
// as they were left (DOS 2 loses them), and DS, ES with them.
bool exec(const char* name, const std::uint16_t* params) {
    unsigned ax = 0x4B00, bx = reinterpret_cast<unsigned>(params), dx = reinterpret_cast<unsigned>(name);
    unsigned char carry;
    asm volatile(
        "pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\tpushw %%ds\n\tpushw %%es\n\t"
        "movw %%sp, %%cs:hole_saved_sp\n\t"
        "int $0x21\n\t"
        "cli\n\tmovw %%cs, %%di\n\tmovw %%di, %%ss\n\tmovw %%cs:hole_saved_sp, %%sp\n\tsti\n\t"
        "popw %%es\n\tpopw %%ds\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebp\n\tsetc %3"
        : "+a"(ax), "+b"(bx), "+d"(dx), "=m"(carry)
        :
        : "ecx", "cc", "memory");
    return !carry;
}

}  // namespace

int main() {
    char* p = tool::command_tail();
    unsigned paragraphs = 0;
    for (; *p >= '0' && *p <= '9'; ++p) paragraphs = paragraphs * 10 + static_cast<unsigned>(*p - '0');
    while (*p == ' ') ++p;
    char* name = p;
    while (*p && *p != ' ' && *p != '\r') ++p;
    // The rest of the tail is PROGRAM's, a length byte before it.
    static char tail[130];
    unsigned n = 0;
    for (char* q = p; *q && *q != '\r' && n < 126; ++q) tail[1 + n++] = *q;
    tail[0] = static_cast<char>(n);
    tail[1 + n] = '\r';
    *p = 0;

    bool failed = false;
    const unsigned psp = console::dos::own_segment();
    dos_call_es(0x4A00, psp, 0x1000, failed);  // HOLE keeps its 64 KB, stack and all
    // The room for the environment, wherever DOS puts it; then the
    // largest free block cut to one paragraph, so that the hole right
    // after it is next to no free block that DOS could join to it.
    const unsigned environment = dos_call_es(0x4800, 0, ENVIRONMENT_ROOM, failed) & 0xFFFF;
    const unsigned guard = dos_call_es(0x4800, 0, dos_call_es(0x4800, 0, 0xFFFF, failed) >> 16, failed) & 0xFFFF;
    dos_call_es(0x4A00, guard, 1, failed);
    const unsigned hole = dos_call_es(0x4800, 0, paragraphs, failed) & 0xFFFF;
    const unsigned largest = dos_call_es(0x4800, 0, 0xFFFF, failed) >> 16;
    const unsigned above = dos_call_es(0x4800, 0, largest, failed) & 0xFFFF;
    fill_far(above, CHECKED, PATTERN);
    dos_call_es(0x4900, hole, 0, failed);
    dos_call_es(0x4900, environment, 0, failed);

    // The parameter block: the environment copied, the tail, and two
    // empty file control blocks (the program segment prefix's).
    static std::uint16_t params[7];
    params[0] = 0;
    params[1] = static_cast<std::uint16_t>(reinterpret_cast<unsigned>(tail));
    params[2] = static_cast<std::uint16_t>(psp);
    params[3] = 0x5C;
    params[4] = static_cast<std::uint16_t>(psp);
    params[5] = 0x6C;
    params[6] = static_cast<std::uint16_t>(psp);
    // Standard error to HOLE.ERR for the run (AH=45h, 46h: duplicates).
    const unsigned err = tool::dos_call(0x3C00, 0, 0, reinterpret_cast<unsigned>("HOLE.ERR"));
    const unsigned saved_err = tool::dos_call(0x4500, 2);
    tool::dos_call(0x4600, err, 2);
    const bool ran = exec(name, params);
    tool::dos_call(0x4600, saved_err, 2);
    tool::dos_call(0x3E00, saved_err);
    tool::dos_call(0x3E00, err);
    const unsigned code = ran ? tool::dos_call(0x4D00) & 0xFF : 0xFFFF;

    // The block above: its control record (at the paragraph below it:
    // 'M' or 'Z', then HOLE as its owner) and its first bytes.
    unsigned signature, owner;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tmovzbl %%es:0, %0\n\tmovzwl %%es:1, %1\n\tpopw %%es"
                 : "=&r"(signature), "=&r"(owner)
                 : "r"(above - 1)
                 : "memory");
    const bool intact = (signature == 'M' || signature == 'Z') && owner == psp && unchanged_far(above, CHECKED, PATTERN);
    const std::uint16_t out[2] = {static_cast<std::uint16_t>(code), intact};
    tool::write_file("HOLE.TXT", out, sizeof out);
    return 0;
}
