// The POSIX terminal host: ties raw mode, the writer, the signals and the
// wait together into the host loop's I/O, and acts on what the handlers noted.
#include "console/host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/escape/key_protocol.h"
#include "console/escape/keys.h"
#include "console/escape/render.h"
#include "console/input_loop.h"
#include "console/key_codes.h"
#include "console/posix/modes.h"
#include "console/posix/portable.h"
#include "console/posix/restore.h"
#include "console/posix/signals.h"
#include "console/posix/wait.h"
#include "console/posix/writer.h"

namespace console {
namespace {

using namespace posix;

// How long after a continue the frame waits for another to come.
constexpr int CONTINUES_QUIET_MS = 30;

// The codes of keys read while the output is stalled that are kept, as a
// terminal's input queue keeps a few kilobytes: past them, the input
// waits unread.
constexpr std::size_t STALLED_CODES_MAX = 2 * InputLoop::READ_BYTES;

// Descriptors 0, 1 and 2 open, so that nothing made later takes their
// place: a closed one reads as an ended input or writes nowhere.
void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

class PosixHost final : public HostIo {
public:
    void open();
    void close();

    std::int64_t now_ms() override { return monotonic_ms(); }
    void service() override;
    void show(Screen& screen) override;
    bool read(int timeout_ms, Arrival& in) override;
    bool input_waiting() override {
        if (!stalled_codes_.empty()) return true;
        waiting_ = away_ ? 0 : bytes_waiting();
        return waiting_ > 0;
    }
    void repaint() override { renderer_.invalidate(); }

private:
    void enter_raw();
    void take_back();
    void read_size();
    void set_hand_back_bytes();
    std::size_t pop_end() const;
    void push_keys();
    void popped_keys();
    void raise_signal_keys();
    void take_keys_while_stalled();
    void take_stalled_codes(Arrival& in);
    void take_late_answers();
    // ending: the program ends right after, and the restore bytes may
    // outlive it.
    void hand_back(bool ending);
    void suspend(int sig);
    [[noreturn]] void die_by(int sig);
    bool send(std::string_view bytes, std::size_t* written = nullptr);

    // What the standard descriptors are, found at start, and our modes as
    // the input terminal holds them.
    bool in_tty_ = false, out_tty_ = false;
    termios raw_modes_{};
    // The output: gone for good (the terminal hung up, a pipe's reader
    // left), and whether a signal cut a frame short while the output made
    // it wait (the hand-back then drops what the terminal has not taken).
    bool out_dead_ = false;
    bool out_cut_ = false;
    // The job: continued in the background, the shell holding the
    // terminal; and after continues, when the whole frame goes out if no
    // other continue came since (-1: none held back).
    bool away_ = false;
    std::int64_t whole_due_ = -1;
    // The input: bytes the last look found, for the read right after it;
    // codes of keys read while the output was stalled, for the next reads;
    // and whether the input is still watched during a stall.
    std::size_t waiting_ = 0;
    std::vector<std::uint8_t> stalled_codes_;
    bool watch_while_stalled_ = true;
    // The keys, and the kitty keyboard protocol's state (decoder_.protocol()).
    KeyDecoder decoder_;
    InputLoop loop_{*this, &decoder_};
    Renderer renderer_;
    std::string frame_;
};

PosixHost the_host;

void PosixHost::open() {
    open_standard_descriptors();
    read_descriptor_limit();
    // A terminal whose modes cannot be read is used as plain bytes: raw
    // mode built from, and restored to, settings never read would be junk.
    in_tty_ = save_modes();
    out_tty_ = isatty(OUT);
    set_job_terminal(in_tty_ ? IN : out_tty_ ? OUT : -1);
    open_output(out_tty_);
    make_wake_pipe();
    read_size();
    hold_signals();
    install_crash_handlers();
    install_first_handlers();
    drawing = 1;
    enter_raw();
    // Asked of a terminal in our modes only, whose answer is read and
    // not echoed, and only where the input is that terminal; never waited
    // for but on the way out.
    if (in_tty_ && out_tty_ && raw && host_options().kitty_keys && leads_to_output(IN))
        decoder_.protocol().ask_with_first_frame();
    con_attach(&loop_);
}

void PosixHost::close() {
    if (away_) {  // left from the background: the shell has the terminal
        con_attach(nullptr);
        return;
    }
    // A signal key read right behind the key that ends the reader acts,
    // as the terminal's own would have.
    raise_signal_keys();
    if (whole_due_ >= 0) {  // continued just now: the whole frame was still held back
        read_size();
        renderer_.invalidate();
    }
    Screen& screen = con_screen();
    const std::string_view pop = decoder_.protocol().pop();
    frame_.assign(pop);
    renderer_.finish(screen, frame_);
    // Leaving: what is typed from now on is the shell's, also while this
    // frame waits for room.
    watch_while_stalled_ = false;
    std::size_t written = 0;
    const bool whole = send(frame_, &written);
    if (!pop.empty() && written >= pop.size()) popped_keys();
    if (!whole) {  // a signal came first: the restore at its end is not out
        if (int sig = ending_pending()) die_by(sig);
        hand_back(true);
    }
    take_late_answers();
    drawing = 0;
    restore_modes(true);
    if (int sig = ending_pending()) die_by(sig);  // it came while the answers were waited for
    con_attach(nullptr);
}

void PosixHost::enter_raw() {
    if (in_tty_) posix::enter_raw(raw_modes_);
    const bool ours = in_tty_ && raw;  // raw_modes_ hold what the terminal does
    decoder_.set_enter_from_line_feed(ours && (raw_modes_.c_iflag & ICRNL));
    // The keys the terminal's modes make signals, which the kitty keyboard
    // protocol sends as key codes instead: what stty says, as it says it.
    // None with ISIG off; a character set to _POSIX_VDISABLE is none.
    const bool signals = ours && (raw_modes_.c_lflag & ISIG);
    auto signal_char = [&](int which) -> std::uint8_t {
        const cc_t c = raw_modes_.c_cc[which];
        if (!signals || c == _POSIX_VDISABLE) return 0;
        return c;
    };
    decoder_.set_signal_chars(signal_char(VINTR), signal_char(VQUIT), signal_char(VSUSP));
}

// After a continue, by us after Ctrl-Z or after a stop from elsewhere.
// The modes are set again only when someone changed them meanwhile, and
// never with a flush: a SIGCONT can come without any stop, and keys typed
// ahead must survive it. Continued in the background (bg, or kill %1
// sending SIGCONT), it takes nothing back and waits for the next
// continue, by fg; so too once the terminal it handed back has been lost
// with its session, whose shell can no longer make it the foreground.
void PosixHost::take_back() {
    away_ = !in_foreground() || (!drawing && terminal_lost());
    if (away_) return;
    drawing = 1;
    if (!in_tty_) return;
    termios now{};
    if (raw && tcgetattr(IN, &now) == 0 && same_modes(now, raw_modes_)) return;
    enter_raw();
}

void PosixHost::read_size() {
    winsize ws{};
    if (out_tty_ && ioctl(OUT, TIOCGWINSZ, &ws) == 0) renderer_.set_size(ws.ws_col, ws.ws_row);
    else renderer_.set_size(0, 0);
    set_hand_back_bytes();
}

// The bytes every way out that cannot draw writes, a crash handler's
// included, for this size and the keys as pushed: the pop behind a CAN of
// its own, as the hand-back's CAN comes after it.
void PosixHost::set_hand_back_bytes() {
    const std::string_view pop = decoder_.protocol().pop();
    if (pop.empty()) {
        set_restore_bytes(renderer_.abandon_bytes());
        return;
    }
    std::string bytes = "\x18";
    bytes += pop;
    bytes += renderer_.abandon_bytes();
    set_restore_bytes(bytes);
}

// How far into those bytes the pop ends.
std::size_t PosixHost::pop_end() const { return 1 + decoder_.protocol().pop().size(); }

// Nothing is drawn from the background, nor while continues hold the
// whole frame back. The kitty keyboard protocol's query goes in the first
// frame's buffer, ahead of it: answers to it are ours only if they come
// after the input already waiting. Then the handlers start-up left for
// later, now that the first frame is out.
void PosixHost::show(Screen& screen) {
    KeyProtocol& keys = decoder_.protocol();
    if (!away_ && whole_due_ < 0) {
        if (keys.query_due()) {
            const std::uint64_t first_ours = decoder_.bytes_fed() + bytes_waiting();
            frame_.assign(KeyProtocol::QUERY);
            renderer_.render(screen, frame_);
            std::size_t written = 0;
            send(frame_, &written);
            if (written >= KeyProtocol::QUERY.size()) keys.asked(now_ms(), first_ours);
            else keys.not_asked();
        } else {
            send(renderer_.frame(screen));
        }
    }
    install_other_handlers();
}

// Once the terminal has said it has the kitty keyboard protocol, and
// again after every hand-back the reader comes back from: its flag 1, so
// that Esc comes at once. Counted pushed only once it is wholly out, and
// the hand-back bytes pop it from just before the write, so that a crash
// right after it pops.
void PosixHost::push_keys() {
    KeyProtocol& keys = decoder_.protocol();
    if (away_ || !keys.push_due()) return;
    keys.pushed(true);
    set_hand_back_bytes();
    std::size_t written = 0;
    send(KeyProtocol::PUSH, &written);
    if (written < KeyProtocol::PUSH.size()) popped_keys();  // a signal came first: not on the terminal
}

void PosixHost::popped_keys() {
    decoder_.protocol().pushed(false);
    set_hand_back_bytes();
}

// A way out taken while the attributes answer is still due (the reader
// left within moments of its start, or the link is slow): the answers are
// read here, in our modes, for up to KeyProtocol::ANSWER_WAIT_MS after the
// query, rather than left for the shell to read as typed. Unless keys
// typed ahead of them are waiting: those are the shell's, and the answers
// behind them can only be had with them (what waits is an answer's only
// when an answer has begun: a sequence half read, or the flags come). A
// key typed while the wait goes on ends it.
void PosixHost::take_late_answers() {
    const KeyProtocol& keys = decoder_.protocol();
    if (!in_tty_ || !raw || keys.answer_wait_ms(now_ms()) == 0) return;
    const bool answer_begun = keys.attributes_next() || decoder_.pending_bytes() > 0;
    if (!answer_begun && bytes_waiting() > 0) return;
    ByteDecoder::Codes typed;
    for (int left; typed.empty() && (left = keys.answer_wait_ms(now_ms())) > 0;) {
        pollfd p{IN, POLLIN, 0};
        const int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) continue;  // noted; acted on by the way out
        if (ready <= 0) break;
        std::uint8_t byte = 0;
        if (::read(IN, &byte, 1) != 1) break;
        decoder_.feed(byte, now_ms(), typed);
    }
    decoder_.take_signal_keys();
}

// Under the protocol the signal keys are input, not signals: a terminal
// that takes no output must not keep them unread. What is typed while a
// frame waits for room is read a byte at a time and decoded, the rest kept
// for the reads after, up to a signal key, which is raised, or an Esc, at
// which the reader leaves and behind which keys are the shell's; and no
// more than a terminal's input queue holds.
void PosixHost::take_keys_while_stalled() {
    ByteDecoder::Codes codes;
    bool scan_code = false;  // the next code is an extended key's second
    for (std::size_t left = std::max<std::size_t>(1, bytes_waiting()); left > 0 && watch_while_stalled_; --left) {
        std::uint8_t byte = 0;
        const ssize_t n = ::read(IN, &byte, 1);
        if (n <= 0) {
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) watch_while_stalled_ = false;  // ended: the loop's reads tell
            break;
        }
        codes.clear();
        decoder_.feed(byte, now_ms(), codes);
        for (std::uint8_t c : codes) {
            if (c == ESC_CODE && !scan_code) watch_while_stalled_ = false;
            scan_code = !scan_code && c == EXTENDED_KEY;
        }
        stalled_codes_.insert(stalled_codes_.end(), codes.begin(), codes.end());
        if (stalled_codes_.size() >= STALLED_CODES_MAX) watch_while_stalled_ = false;
        if (decoder_.signal_keys_pending()) break;
    }
    raise_signal_keys();
}

// Under the protocol the terminal raises no signal for its signal keys:
// they are sent as the terminal would, to the foreground job, this
// process's group, and come back as the signals they are.
void PosixHost::raise_signal_keys() {
    const unsigned keys = decoder_.take_signal_keys();
    if (keys & SIGNAL_KEY_INTERRUPT) kill(0, SIGINT);
    if (keys & SIGNAL_KEY_QUIT) kill(0, SIGQUIT);
    if (keys & SIGNAL_KEY_SUSPEND) kill(0, SIGTSTP);
}

// As many whole keys of them as the queue has room for: an extended key's
// two codes go together.
void PosixHost::take_stalled_codes(Arrival& in) {
    std::size_t n = 0;
    while (n < stalled_codes_.size()) {
        const std::size_t key = stalled_codes_[n] == EXTENDED_KEY ? 2 : 1;
        if (n + key > in.room) break;
        n += key;
    }
    const auto end = stalled_codes_.begin() + static_cast<std::ptrdiff_t>(n);
    in.codes.insert(in.codes.end(), stalled_codes_.begin(), end);
    stalled_codes_.erase(stalled_codes_.begin(), end);
    if (stalled_codes_.empty()) watch_while_stalled_ = true;
}

bool PosixHost::read(int timeout_ms, Arrival& in) {
    if (out_dead_) return false;  // the terminal hung up or a pipe's reader left
    // Waiting in the background for fg, which cannot come once the session
    // has lost the terminal: ended, as on a hang-up.
    if (away_ && terminal_lost()) return false;
    // A signal noted while a frame was written: act on it before waiting.
    if (any_pending()) return true;
    if (!stalled_codes_.empty()) {  // keys read while the output was stalled come first
        take_stalled_codes(in);
        return true;
    }
    if (whole_due_ >= 0) {  // no longer than until the frame a continue holds back is due
        const int left = static_cast<int>(std::max<std::int64_t>(0, whole_due_ - now_ms()));
        if (timeout_ms < 0 || timeout_ms > left) timeout_ms = left;
    }
    if (timeout_ms != 0) install_other_handlers();  // a wait that may last: see show()
    if (any_pending()) return true;
    // What the look before this read found is read without a poll.
    const std::size_t waiting = std::exchange(waiting_, 0);
    return wait_input(timeout_ms, away_ ? 0 : in.want, in.bytes, waiting) != Wait::Ended;
}

// An ending signal that came while the reader was stopped (kill %1 sends
// SIGTERM, then SIGCONT) is acted on before anything else.
void PosixHost::service() {
    raise_signal_keys();
    for (;;) {
        if (int sig = ending_pending()) die_by(sig);
        const int stop = stop_pending();
        if (!stop) break;
        pending_signal[stop] = 0;
        suspend(stop);
    }
    const bool continued = pending_signal[SIGCONT];
    if (continued) {
        pending_signal[SIGCONT] = 0;
        take_back();
        // A stream of continues from elsewhere (a loop of kill -CONT) gets
        // one whole frame once it stops, not one each.
        if (!away_) whole_due_ = now_ms() + CONTINUES_QUIET_MS;
    }
    // Whole on every resize, the size the same or not: a resize and one
    // back can come as one signal, and the terminal may have dropped
    // cells on the shrink. After continues too, at the size it has then.
    const bool due = whole_due_ >= 0 && now_ms() >= whole_due_;
    if (pending_signal[SIGWINCH] || due) {
        pending_signal[SIGWINCH] = 0;
        if (due) whole_due_ = -1;
        read_size();
        renderer_.invalidate();
    }
    push_keys();
}

void PosixHost::hand_back(bool ending) {
    if (in_foreground()) {
        take_late_answers();
        std::size_t written = 0;
        const bool flows = restore_screen(out_cut_, ending, &written);
        restore_modes(flows);
        // Popped by the restore bytes, if their pop went out: on a stalled
        // terminal the flag stays, and is not pushed again.
        if (decoder_.protocol().is_pushed() && written >= pop_end()) popped_keys();
    }
    out_cut_ = false;
    renderer_.invalidate();
}

void PosixHost::suspend(int sig) {
    hand_back(false);
    raise_default(sig);  // stopped here until continued
    install(sig, on_signal, false);
    pending_signal[SIGCONT] = 1;  // take the terminal back even if SIGCONT was caught before
}

void PosixHost::die_by(int sig) {
    hand_back(true);
    raise_default(sig);
    _exit(128 + sig);
}

// False when a signal came before all was written: the rest is dropped.
// written: how many bytes went out.
bool PosixHost::send(std::string_view bytes, std::size_t* written) {
    if (out_dead_) return true;  // nothing more can go out anyway
    Progress progress;
    for (;;) {
        // Under the protocol the input is watched while the output has no
        // room: its signal keys come there.
        const bool watch = in_tty_ && watch_while_stalled_ && decoder_.protocol().is_pushed();
        const Put result = put(bytes.data(), bytes.size(), progress, -1, true, watch ? IN : -1);
        if (written) *written = progress.done;
        switch (result) {
            case Put::Input:
                take_keys_while_stalled();
                continue;
            case Put::Done:
                out_cut_ = false;
                return true;
            case Put::Signal:
                // What the terminal shows is no longer known; the signal is
                // acted on before the next wait.
                out_cut_ = out_cut_ || progress.waited;
                renderer_.invalidate();
                return false;
            case Put::Late:
            case Put::Closed:
                out_dead_ = true;  // the terminal hung up or a pipe's reader left
                return true;
        }
    }
}

}  // namespace

void host_open() { the_host.open(); }
void host_close() { the_host.close(); }

}  // namespace console
