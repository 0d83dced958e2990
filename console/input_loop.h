// The input loop every host runs its I/O under, whatever its system: input
// bytes decoded into codes (with the lone-Esc quiet time), ready codes
// queued as they come, the screen shown before each wait, and an ended
// input read as Esc. The con_ operations take their keys through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/decoder.h"
#include "console/host.h"

namespace console {

class InputLoop {
public:
    static constexpr std::size_t READ_BYTES = 4096;

    // decoder: what turns the bytes a read brings into codes; none where
    // the host's input is codes already (then its bytes are taken as codes).
    explicit InputLoop(HostIo& io, ByteDecoder* decoder = nullptr) : io_(io), decoder_(decoder) {}

    // Takes the next key if it is there now, without waiting.
    void poll_input(CodeQueue& queue);
    // Shows the screen, then waits until the queue holds a code.
    void wait_input(Screen& screen, CodeQueue& queue);

    bool ended() const { return ended_; }
    // Codes handed to the queue, and codes it could not take.
    std::uint64_t delivered() const { return delivered_; }
    std::uint64_t dropped() const { return dropped_; }
    // Back to a fresh start, as for a new session.
    void reset();

private:
    // True when something came.
    bool read(int timeout_ms, CodeQueue& queue);
    void deliver(CodeQueue& queue);

    HostIo& io_;
    ByteDecoder* decoder_;
    ByteDecoder::Codes codes_;
    Arrival in_;
    std::int64_t last_fed_ms_ = 0;  // when the decoder took its last byte
    bool ended_ = false;
    std::uint64_t delivered_ = 0, dropped_ = 0;
};

}  // namespace console
