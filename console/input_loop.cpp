// The input loop: what a wait and a poll for keys do, for every host.
#include "console/input_loop.h"

#include <algorithm>

#include "console/key_codes.h"

namespace console {
void InputLoop::reset() {
    if (decoder_) decoder_->reset();
    last_fed_ms_ = 0;
    codes_.clear();
    ended_ = false;
    delivered_ = dropped_ = 0;
}

void InputLoop::deliver(CodeQueue& queue) {
    for (std::uint8_t c : codes_) {
        if (queue.push(c)) ++delivered_;
        else ++dropped_;
    }
    codes_.clear();
    // Past the end of input every take is Esc, so the reader leaves as
    // after the Esc key instead of waiting for a key that cannot come.
    if (ended_ && queue.empty()) queue.push(ESC_CODE);
}

void InputLoop::read(int timeout_ms, CodeQueue& queue) {
    // Each byte yields at most two codes; ask for no more than fits.
    in_.room = static_cast<std::size_t>(std::max(0, queue.room()));
    if (in_.room < 2) return;
    in_.bytes.clear();
    in_.codes.clear();
    const bool open = io_.read(timeout_ms, in_);
    const std::int64_t now = io_.now_ms();
    // A wait never outlasts the quiet time that settles a pending
    // sequence, so bytes that a read brings arrived within it, or were
    // already waiting while the reader was busy: either way they follow
    // on. Only a wait that ends with nothing is quiet.
    if (decoder_) {
        const std::int64_t arrived =
            decoder_->pending_bytes() ? std::min(now, last_fed_ms_ + decoder_->quiet_ms() - 1) : now;
        if (!in_.bytes.empty()) last_fed_ms_ = arrived;
        for (std::uint8_t b : in_.bytes) decoder_->feed(b, arrived, codes_);
    } else {
        codes_.insert(codes_.end(), in_.bytes.begin(), in_.bytes.end());
    }
    codes_.insert(codes_.end(), in_.codes.begin(), in_.codes.end());
    if (!open) {
        if (decoder_) decoder_->finish(codes_);
        ended_ = true;
    } else if (in_.bytes.empty() && decoder_) {
        decoder_->expire(now, codes_);  // a quiet spell may settle a lone Esc
    }
    deliver(queue);
}

void InputLoop::poll_input(CodeQueue& queue) {
    io_.service();
    // What is waiting is read before the quiet time is judged: a reader
    // that was busy for longer than it has not seen a quiet input.
    if (!ended_ && queue.empty()) read(0, queue);
    deliver(queue);
}

void InputLoop::wait_input(Screen& screen, CodeQueue& queue) {
    while (queue.empty()) {
        io_.service();
        if (!queue.empty()) break;
        io_.show(screen);
        if (ended_) {
            deliver(queue);
            break;
        }
        read(decoder_ ? decoder_->wait_ms(io_.now_ms()) : -1, queue);
    }
}

}  // namespace console
