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
    bool scan_code = false;  // an extended key's second code: 12 there is no Ctrl-L
    for (std::uint8_t c : codes_) {
        // The viewer takes Ctrl-L as any other key it ignores; the screen
        // is the console's.
        if (c == CTRL_L_CODE && !scan_code) io_.repaint();
        scan_code = !scan_code && c == EXTENDED_KEY;
        if (queue.push(c)) ++delivered_;
        else ++dropped_;
    }
    codes_.clear();
    // Past the end of input every take is Esc, so the reader leaves as
    // after the Esc key instead of waiting for a key that cannot come.
    if (ended_ && queue.empty()) queue.push(ESC_CODE);
}

bool InputLoop::read(int timeout_ms, CodeQueue& queue) {
    // Each byte yields at most two codes; ask for no more than fits.
    in_.room = static_cast<std::size_t>(std::max(0, queue.room()));
    if (in_.room < 2) return false;
    in_.want = in_.room / 2;
    if (decoder_) in_.want = std::min(in_.want, static_cast<std::size_t>(std::max(1, decoder_->key_bytes())));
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
    const bool came = !in_.bytes.empty() || !in_.codes.empty();
    if (!open) {
        if (decoder_) decoder_->finish(codes_);
        ended_ = true;
    } else if (in_.bytes.empty() && decoder_) {
        decoder_->expire(now, codes_);  // a quiet spell may settle a lone Esc
    }
    deliver(queue);
    return came;
}

void InputLoop::poll_input(CodeQueue& queue) {
    io_.service();
    // What is waiting is read before the quiet time is judged: a reader
    // that was busy for longer than it has not seen a quiet input. Reads
    // stop at a key's end, so a key's bytes may take several. The look is
    // for the next key's code only: a whole key that gives none (a
    // character DOS has no code for, an answer) ends it, and what comes
    // after stays unread, as typed behind the key that ends the reader it
    // is the next program's.
    while (!ended_ && queue.empty() && read(0, queue)) {
        if (decoder_ && decoder_->pending_bytes() == 0) break;
    }
    deliver(queue);
}

void InputLoop::wait_input(Screen& screen, CodeQueue& queue) {
    while (queue.empty()) {
        io_.service();
        if (!queue.empty()) break;
        // A key already waiting would overtake this frame: it is read first.
        if (ended_ || !io_.input_waiting()) io_.show(screen);
        if (ended_) {
            deliver(queue);
            break;
        }
        read(decoder_ ? decoder_->wait_ms(io_.now_ms()) : -1, queue);
    }
}

}  // namespace console
