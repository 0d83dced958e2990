// VECDUMP FILE: writes what a program must leave as it found it to FILE:
// all 256 interrupt vectors (offset then segment each), the BIOS's break
// bit (the byte at 40:71h, then a 0), and the chain of memory control
// records (each its segment, its signature, its owner and its size in
// paragraphs, as four 16-bit numbers; 64 records, zeros after the last).
#include <cstdint>

#include "tool.h"

namespace {

constexpr unsigned RECORDS = 64;
std::uint16_t out[512 + 1 + 4 * RECORDS];

unsigned word_at(unsigned segment, unsigned offset) {
    unsigned word;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tmovzwl %%es:(%2), %0\n\tpopw %%es"
                 : "=r"(word)
                 : "r"(segment), "r"(offset)
                 : "memory");
    return word & 0xFFFF;
}

// int 21h AH=52h: the segment of the first memory control record, the
// word before the list of lists that ES:BX points at.
unsigned first_record() {
    unsigned list = 0, segment = 0;
    console::dos::dos_far_answer(0x5200, list, segment);
    return word_at(segment, (list - 2) & 0xFFFF);
}

}  // namespace

int main() {
    for (unsigned i = 0; i < 512; ++i) out[i] = static_cast<std::uint16_t>(word_at(0, 2 * i));
    out[512] = static_cast<std::uint16_t>(word_at(0x40, 0x71) & 0xFF);
    unsigned segment = first_record();
    for (unsigned i = 0; i < RECORDS; ++i) {
        const unsigned signature = word_at(segment, 0) & 0xFF;
        if (signature != 'M' && signature != 'Z') break;
        const unsigned size = word_at(segment, 3);
        std::uint16_t* record = out + 513 + 4 * i;
        record[0] = static_cast<std::uint16_t>(segment);
        record[1] = static_cast<std::uint16_t>(signature);
        record[2] = static_cast<std::uint16_t>(word_at(segment, 1));
        record[3] = static_cast<std::uint16_t>(size);
        if (signature == 'Z') break;
        segment += size + 1;
    }
    tool::write_file(tool::first_argument(), out, sizeof out);
    return 0;
}
