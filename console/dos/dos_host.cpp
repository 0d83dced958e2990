// Reading the keys: the keyboard when standard input is the console, else
// standard input through reads that tell its end. Each code is queued as
// DOS gives it, so an extended key is 0 then its scan code, as everywhere.
#include "console/dos/dos_host.h"

namespace console {

bool DosHost::take(std::uint8_t code, Arrival& in) {
    // A 3 after a 0 is the scan code of Ctrl-2, not Ctrl-C. The keyboard
    // gives Ctrl-C and Ctrl-Break as a 3 (the key services that check for
    // a break, which would write ^C over the frame, are not used); a file
    // may hold one. It ends the program as DOS would, once the codes that
    // came before it have been taken, at the reader's next read.
    if (code == CTRL_C_CODE && !after_zero_) {
        interrupted_ = true;
        return false;
    }
    after_zero_ = !after_zero_ && code == EXTENDED_KEY;
    in.codes.push_back(code);
    return true;
}

namespace {

// Room for a whole extended key is kept: its two codes come together.
bool has_room(const Arrival& in, bool after_zero) {
    return in.codes.size() + 2 <= in.room || (after_zero && in.codes.size() < in.room);
}

}  // namespace

bool DosHost::read_input(int timeout_ms, Arrival& in) {
    // A file never makes the reader wait; its end is a read of nothing
    // (the key services would give its last byte again for ever). A device
    // gives one key a read, as the keyboard does, each byte looked for
    // first; an extended key's scan code is waited for behind its 0. While
    // nothing comes the reader idles. A Ctrl-Break or a Ctrl-C typed on the
    // keyboard meanwhile ends the program at the next read.
    const bool device = source_ == Source::device;
    std::uint8_t buf[64];
    while (has_room(in, after_zero_)) {
        if (input_.break_requested()) {
            interrupted_ = true;
            return true;
        }
        int want = 1;
        if (device) {
            if (!input_.input_ready()) {
                if (timeout_ms == 0 && !after_zero_) return true;
                input_.idle();
                continue;
            }
        } else {
            want = static_cast<int>(in.room - in.codes.size()) - 1;
            if (after_zero_) ++want;
            if (want > static_cast<int>(sizeof buf)) want = sizeof buf;
        }
        const int n = input_.read_file(buf, want);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        for (int i = 0; i < n; ++i)
            if (!take(buf[i], in)) return true;
        // The rest is not there yet, or never; a device's next key waits.
        if ((device || n < want) && !after_zero_) break;
    }
    return true;
}

bool DosHost::read(int timeout_ms, Arrival& in) {
    if (interrupted_) {
        renderer_.render(screen_, video_);
        input_.interrupt();
        ended_ = true;
    }
    if (ended_) return false;
    if (source_ != Source::keyboard) return read_input(timeout_ms, in);
    // One key and no more, looked for before it is read: what is typed
    // behind the key that ends the reader stays in the keyboard buffer for
    // the next program. An extended key's scan code follows its 0 at once.
    if (timeout_ms == 0 && !input_.code_waiting()) return true;
    if (take(input_.read_code(), in) && after_zero_) take(input_.read_code(), in);
    return true;
}

}  // namespace console
