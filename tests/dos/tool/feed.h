// What the resident key feeders share (the tests' KEYFEED.COM and the
// benchmark's CYCFEED.COM): the key letters, the groups of keys with their
// repeat counts, and hooking int 16h before staying resident.
#pragma once

#include <cstdint>

#include "tests/dos/tool/tool.h"

// The start of a feeder's int 16h handler, feed_handler: any call but a
// wait for a key (AH=00h or 10h) goes on to the old handler, feed_old16,
// at once; a wait goes on at the local label 1.
#define FEED_HANDLER_START \
    ".pushsection .text, \"ax\"\n.code16\nfeed_handler:\n" \
    "cmpb $0x00, %ah\nje 1f\ncmpb $0x10, %ah\nje 1f\nljmp *%cs:feed_old16\n1:\n"
// Its end, after the registers are put back: on to the old handler.
#define FEED_HANDLER_END "ljmp *%cs:feed_old16\n.code16gcc\n.popsection\n"

namespace tool {

inline constexpr std::uint16_t FEED_BREAK = 0xFFFF;  // Ctrl-Break: int 1Bh, then a 0000h key
inline constexpr unsigned FEED_MAX = 1024;             // keys a feeder holds

// The BIOS key word (scan code, character) of a key letter, 0 for none:
//   d Down  u Up  n PageDown  p PageUp  h Home  e End  x Esc
//   a, m, z the letters a, m, z  c Ctrl-C  b Ctrl-Break
inline std::uint16_t feed_key_of(char c) {
    switch (c) {
        case 'd': return 0x5000;
        case 'u': return 0x4800;
        case 'n': return 0x5100;
        case 'p': return 0x4900;
        case 'h': return 0x4700;
        case 'e': return 0x4F00;
        case 'x': return 0x011B;
        case 'a': return 0x1E61;
        case 'm': return 0x326D;
        case 'z': return 0x2C7A;
        case 'c': return 0x2E03;
        case 'b': return FEED_BREAK;
        default: return 0;
    }
}

// Takes one group of key letters and its optional repeat count at p
// ("np100": PageDown, PageUp a hundred times) into keys, or passes over one
// character that starts no group (a space between groups).
inline void feed_group(const char*& p, std::uint16_t* keys, std::uint16_t& count) {
    const char* group = p;
    while (feed_key_of(*p)) ++p;
    const char* end = p;
    unsigned times = 0;
    bool counted = false;
    for (; *p >= '0' && *p <= '9'; ++p, counted = true) times = times * 10 + static_cast<unsigned>(*p - '0');
    if (!counted) times = 1;
    if (group == end && !counted) {
        ++p;
        return;
    }
    for (unsigned t = 0; t < times; ++t)
        for (const char* k = group; k < end && count < FEED_MAX; ++k) keys[count++] = feed_key_of(*k);
}

// Puts handler on int 16h, the vector it replaces in old (segment:offset,
// for the handler's far jump on), and ends, staying resident.
inline void feed_go_resident(void (*handler)(), std::uint32_t& old) {
    unsigned segment = 0, offset = 0;
    get_vector(0x16, offset, segment);
    old = segment << 16 | offset;
    dos_call(0x2516, 0, 0, reinterpret_cast<unsigned>(handler));
    stay_resident();
}

}  // namespace tool
