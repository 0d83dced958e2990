// The POSIX terminal host: ties raw mode, the writer, the signals and the
// wait together into the host loop's I/O, and acts on what the handlers noted.
#include "console/host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include "console/escape/key_protocol.h"
#include "console/escape/keys.h"
#include "console/escape/render.h"
#include "console/input_loop.h"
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
        waiting_ = away_ ? 0 : bytes_waiting();
        return waiting_ > 0;
    }
    void repaint() override { renderer_.invalidate(); }

private:
    void enter_raw();
    void take_back();
    void read_size();
    void set_hand_back_bytes();
    void push_keys();
    void raise_signal_keys();
    // ending: the program ends right after, and the restore bytes may
    // outlive it.
    void hand_back(bool ending);
    void suspend(int sig);
    [[noreturn]] void die_by(int sig);
    bool send(const std::string& bytes);

    bool in_tty_ = false, out_tty_ = false;
    termios raw_modes_{};  // our modes, as the terminal holds them
    bool out_dead_ = false;  // output can no longer be written
    bool out_cut_ = false;   // a signal came while the output made a frame wait
    bool away_ = false;      // continued in the background: the shell has the terminal
    std::int64_t whole_due_ = -1;  // after continues: when the whole frame goes out, if none came since
    bool ask_keys_ = false;  // the kitty keyboard protocol's query goes out with the first frame
    bool keys_on_terminal_ = false;  // its flag is pushed and not yet popped
    std::size_t waiting_ = 0;  // input bytes the last look found, for the read right after it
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
    // not echoed; never waited for.
    ask_keys_ = in_tty_ && out_tty_ && raw && host_options().kitty_keys;
    con_attach(&loop_);
}

void PosixHost::close() {
    if (away_) {  // left from the background: the shell has the terminal
        con_attach(nullptr);
        return;
    }
    if (whole_due_ >= 0) {  // continued just now: the whole frame was still held back
        read_size();
        renderer_.invalidate();
    }
    Screen& screen = con_screen();
    frame_.clear();
    renderer_.finish(screen, frame_);
    if (!send(frame_)) {  // a signal came first: the restore at its end is not out
        if (int sig = ending_pending()) die_by(sig);
        hand_back(true);
    }
    drawing = 0;
    restore_modes(true);
    con_attach(nullptr);
}

void PosixHost::enter_raw() {
    if (in_tty_) posix::enter_raw(raw_modes_);
    // The keys the terminal's modes make signals, which the kitty keyboard
    // protocol sends as key codes instead: what stty says, as it says it.
    const bool signals = in_tty_ && raw && (raw_modes_.c_lflag & ISIG);
    auto signal_char = [&](int which) -> std::uint8_t {
        const cc_t c = raw_modes_.c_cc[which];
        return signals && c != _POSIX_VDISABLE ? c : 0;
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
// included, for this size and the keys as pushed.
void PosixHost::set_hand_back_bytes() {
    set_restore_bytes(renderer_.abandon_bytes());
}

// Start-up leaves the handlers that need not be there for the first
// frame until it is out.
// Nothing is drawn from the background, nor while continues hold the
// whole frame back.
void PosixHost::show(Screen& screen) {
    if (!away_ && whole_due_ < 0) {
        if (ask_keys_) {  // in the first frame's buffer, ahead of it
            ask_keys_ = false;
            frame_.assign(KEY_PROTOCOL_QUERY);
            renderer_.render(screen, frame_);
            send(frame_);
        } else {
            send(renderer_.frame(screen));
        }
    }
    install_other_handlers();
}

// Once the terminal has said it has the kitty keyboard protocol, and
// again after every hand-back the reader comes back from: its flag 1, so
// that Esc comes at once. Every way out pops it from then on.
void PosixHost::push_keys() {
    if (away_ || keys_on_terminal_ || decoder_.key_protocol() != KeyProtocol::present) return;
    if (!renderer_.keys_pushed()) {
        renderer_.set_keys_pushed(true);
        set_hand_back_bytes();  // before the push: a crash right after it pops
    }
    keys_on_terminal_ = true;
    send(std::string(KEY_PROTOCOL_PUSH));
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

bool PosixHost::read(int timeout_ms, Arrival& in) {
    if (out_dead_) return false;  // the terminal hung up or a pipe's reader left
    // Waiting in the background for fg, which cannot come once the session
    // has lost the terminal: ended, as on a hang-up.
    if (away_ && terminal_lost()) return false;
    // A signal noted while a frame was written: act on it before waiting.
    if (any_pending()) return true;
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
        restore_modes(restore_screen(out_cut_, ending));
        keys_on_terminal_ = false;  // popped by the restore bytes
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
bool PosixHost::send(const std::string& bytes) {
    if (out_dead_) return true;  // nothing more can go out anyway
    Progress progress;
    switch (put(bytes.data(), bytes.size(), progress, -1, true)) {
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
            break;
    }
    return true;
}

}  // namespace

void host_open() { the_host.open(); }
void host_close() { the_host.close(); }

}  // namespace console
