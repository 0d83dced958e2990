// What the host loop asks of a decoder that turns input bytes into codes,
// so that hosts whose input is bytes (a terminal, a pipe) share the loop
// with hosts whose input is codes already (a console's key events, DOS).
#pragma once

#include <cstdint>

#include "console/code_list.h"

namespace console {

class ByteDecoder {
public:
    using Codes = CodeList;

    virtual ~ByteDecoder() = default;
    // One input byte that arrived at now_ms (any monotonic millisecond clock).
    virtual void feed(std::uint8_t byte, std::int64_t now_ms, Codes& out) = 0;
    // Time has passed without input: settle what has waited long enough.
    virtual void expire(std::int64_t now_ms, Codes& out) = 0;
    // The input has ended: settle whatever is pending at once.
    virtual void finish(Codes& out) = 0;
    // Milliseconds from now_ms until expire() has something to settle, or
    // -1 when nothing is pending.
    virtual int wait_ms(std::int64_t now_ms) const = 0;
    // Bytes held while a sequence is incomplete.
    virtual int pending_bytes() const = 0;
    // How many bytes can come before the key being decoded may be whole
    // (at least 1): reading no more never reads past it.
    virtual int key_bytes() const = 0;
    // The quiet time that settles a pending sequence.
    virtual int quiet_ms() const = 0;
    // Back to the state before any byte.
    virtual void reset() = 0;
};

}  // namespace console
