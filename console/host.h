// The rules every host follows, whatever its system: input bytes decoded
// into codes (with the lone-Esc quiet time), ready codes queued as they
// come, the screen shown before each wait, and an ended input read as Esc.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/backend.h"
#include "console/decoder.h"

namespace console {

// What one wait for input brought.
struct Arrival {
    std::size_t room = 0;                // codes the queue can take now
    CodeList bytes;                      // for the key decoder: at most room / 2
    CodeList codes;                      // ready codes: at most room
};

// The I/O a host does; nothing here decides what input means.
class HostIo {
public:
    virtual ~HostIo() = default;
    // Any monotonic clock, in milliseconds.
    virtual std::int64_t now_ms() = 0;
    // Acts on what happened besides input: signals, a resized window.
    virtual void service() = 0;
    // Brings the real screen to the model.
    virtual void show(Screen& screen) = 0;
    // Waits at most timeout_ms (-1: until something happens; 0: not at
    // all) and adds what arrived to in. Returns false once input has
    // ended; it is not asked again after that.
    virtual bool read(int timeout_ms, Arrival& in) = 0;
};

class Host final : public Backend {
public:
    static constexpr std::size_t READ_BYTES = 4096;

    // decoder: what turns the bytes a read brings into codes; none where
    // the host's input is codes already (then its bytes are taken as codes).
    explicit Host(HostIo& io, ByteDecoder* decoder = nullptr) : io_(io), decoder_(decoder) {}

    void poll_input(CodeQueue& queue) override;
    void wait_input(Screen& screen, CodeQueue& queue) override;

    bool ended() const { return ended_; }
    // Codes handed to the queue, and codes it could not take.
    std::uint64_t delivered() const { return delivered_; }
    std::uint64_t dropped() const { return dropped_; }
    // Back to a fresh start, as for a new session.
    void reset();

private:
    void read(int timeout_ms, CodeQueue& queue);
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
