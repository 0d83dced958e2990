// The control sequences the renderer writes, with their lengths, shared by
// its parts so that what a move is counted at is what it writes.
#pragma once

#include <string>

namespace console {

inline int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

// A control sequence with up to two parameters, 1s at the end left out:
// every parameter sent here takes a left-out one as 1 (counts, CUP, a
// region's top) or is never 1 (colours; a region's bottom, as a region has
// two lines at least). EL and SGR 0 are sent with none.
inline void csi(std::string& out, char final_byte, int first = 1, int second = 1) {
    out += "\x1b[";
    if (first != 1 || second != 1) out += std::to_string(first);
    if (second != 1) {
        out += ';';
        out += std::to_string(second);
    }
    out += final_byte;
}

// The length of csi(final, n).
inline int csi_bytes(int n) { return n == 1 ? 3 : 3 + digits(n); }

}  // namespace console
