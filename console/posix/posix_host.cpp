// The terminal backend. Signal handlers only note the signal and wake the
// wait through a self-pipe, except after a crash, when the loop may never
// run again; output never blocks in write(), so no signal waits on it.
#include "console/host_open.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "console/backend.h"
#include "console/escape/keys.h"
#include "console/host.h"
#include "console/escape/render.h"

namespace console {
namespace {

constexpr int IN = STDIN_FILENO;
constexpr int OUT = STDOUT_FILENO;

// How long the bytes that hand the terminal back may wait for room on the
// way out, before the output counts as stuck.
constexpr int RESTORE_MS = 100;

// Signals whose default ends the process, acted on in the wait loop. The
// real-time signals join them at run time.
constexpr int ENDING[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Signals after which the program cannot go on: the terminal is handed
// back from the handler itself.
constexpr int CRASH[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

volatile std::sig_atomic_t pending_signal[NSIG];
int wake_pipe[2] = {-1, -1};

// What a crash handler needs, kept where it can read it without calling
// anything that is not async-signal-safe. saved_modes and out_flags are
// set before any handler is installed and never change after.
volatile std::sig_atomic_t drawing = 0;  // frames have been drawn and not handed back
volatile std::sig_atomic_t raw = 0;      // the input terminal has our modes
termios saved_modes{};
int out_flags = 0;  // the output's file status flags as found
// The bytes that hand the screen back, for the current window size: two
// copies, so that the loop can write one while a handler reads the other.
constexpr std::size_t RESTORE_ROOM = 64;
char restore_bytes[2][RESTORE_ROOM];
volatile std::sig_atomic_t restore_size[2] = {0, 0};
volatile std::sig_atomic_t restore_current = 0;

bool ends_program(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return true;
    return std::find(std::begin(ENDING), std::end(ENDING), sig) != std::end(ENDING);
}

// The first signal noted that ends the program, or 0.
int ending_pending() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (pending_signal[sig] && ends_program(sig)) return sig;
    return 0;
}

// A signal that must be acted on before anything more is written.
bool urgent_pending() { return pending_signal[SIGTSTP] || ending_pending() != 0; }

bool any_pending() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (pending_signal[sig]) return true;
    return false;
}

std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void drain_wake_pipe() {
    char drain[64];
    while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
}

enum class Put { Done, Signal, Late, Closed };

// How far a put() got: the bytes written, and whether the output made it
// wait for room (a sign that it is stalled).
struct Progress {
    std::size_t done = 0;
    bool waited = false;
};

// Writes to the output without ever blocking in write(), so that a
// terminal that takes no more (a stalled link, a paused pane, a pipe whose
// reader sleeps) cannot hold up a signal. The descriptor is shared with
// the shell, which must never find it non-blocking: O_NONBLOCK is set for
// each write() alone and taken off right after, and room is waited for in
// poll() beside the signal pipe. A SIGKILL or SIGSTOP between the two
// fcntl() calls would leave it set, but those leave the terminal raw
// anyway. Stops early when a signal that must be acted on is pending
// (heed), at the deadline (monotonic ms, or -1 for none), or when the
// output is gone. Async-signal-safe.
Put put(const char* data, std::size_t size, Progress& progress, std::int64_t deadline, bool heed) {
    std::size_t& done = progress.done;
    while (done < size) {
        if (heed && urgent_pending()) return Put::Signal;
        const bool toggle = !(out_flags & O_NONBLOCK);
        if (toggle) fcntl(OUT, F_SETFL, out_flags | O_NONBLOCK);
        const ssize_t n = write(OUT, data + done, size - done);
        const int error = errno;
        if (toggle) fcntl(OUT, F_SETFL, out_flags);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && error == EINTR) continue;
        if (n == 0 || (error != EAGAIN && error != EWOULDBLOCK)) return Put::Closed;
        int timeout = -1;
        if (deadline >= 0) {
            const std::int64_t left = deadline - monotonic_ms();
            if (left <= 0) return Put::Late;
            timeout = static_cast<int>(left);
        }
        progress.waited = true;
        pollfd p[2] = {{OUT, POLLOUT, 0}, {heed ? wake_pipe[0] : -1, POLLIN, 0}};
        const int ready = poll(p, 2, timeout);
        if (ready == 0) return Put::Late;
        if (ready > 0 && p[1].revents) drain_wake_pipe();  // the flags say what came; looked at above
    }
    return Put::Done;
}

// Puts the input terminal's modes back as they were found. Waiting for
// the output to drain first (TCSAFLUSH) is right while it flows; when it
// is stuck the wait would never end, so the modes are set at once
// (restore_screen has dropped what the terminal had not taken, ahead of
// the restore bytes). Either way typed-ahead keys are dropped rather than
// left for the shell to read as commands. Async-signal-safe.
void restore_modes(bool output_flows) {
    if (!raw) return;
    if (!output_flows || tcsetattr(IN, TCSAFLUSH, &saved_modes) != 0) {
        tcflush(IN, TCIFLUSH);
        tcsetattr(IN, TCSANOW, &saved_modes);
    }
    raw = 0;  // only now: a crash before this still restores
}

// Writes the bytes that hand the screen back, within a short deadline;
// when they find no room, drops the output the terminal has not taken
// and tries once more. False when the output is stuck. Async-signal-safe.
bool restore_screen(bool output_cut) {
    if (!drawing) return !output_cut;
    const int current = restore_current;
    std::atomic_signal_fence(std::memory_order_acquire);
    const char* bytes = restore_bytes[current];
    const std::size_t size = static_cast<std::size_t>(restore_size[current]);
    if (output_cut) tcflush(OUT, TCOFLUSH);  // what the stalled terminal has not taken
    Progress first, second;
    bool flows = put(bytes, size, first, monotonic_ms() + RESTORE_MS, false) == Put::Done && !output_cut;
    if (first.done < size) {
        tcflush(OUT, TCOFLUSH);
        put(bytes + first.done, size - first.done, second, monotonic_ms() + RESTORE_MS, false);
        flows = false;
    }
    drawing = 0;
    return flows;
}

void on_signal(int sig) {
    int saved = errno;
    pending_signal[sig] = 1;
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
    errno = saved;
}

// Delivers sig with its default action (stop or death) at once.
void raise_default(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// Crash signals the caller ignored: one sent with kill() stays ignored,
// but a real fault cannot be (the kernel ends the program regardless), so
// the handler is there for it all the same.
volatile std::sig_atomic_t crash_ignored[NSIG];

void on_crash(int sig, siginfo_t* info, void*) {
    if (crash_ignored[sig] && info && info->si_code <= 0) return;  // sent, not a fault
    restore_modes(restore_screen(false));
    raise_default(sig);
    // A fault, not a sent signal, comes back when the handler returns, and
    // now meets the default action.
}

void install_crash(int sig) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    crash_ignored[sig] = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
    struct sigaction sa {};
    sa.sa_sigaction = on_crash;
    sigfillset(&sa.sa_mask);  // nothing else runs while the terminal is handed back
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;  // a stack overflow still gets its restore
    sigaction(sig, &sa, nullptr);
}

// Installs a handler, unless the signal was ignored when the program
// started (nohup, a background job): that choice stays the caller's. No
// SA_RESTART: a signal ends a wait in the kernel instead of resuming it.
void install(int sig, void (*handler)(int), bool keep_ignored) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    if (keep_ignored && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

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

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

class Terminal final : public HostIo {
public:
    void open();
    void close();

    std::int64_t now_ms() override { return monotonic_ms(); }
    void service() override;
    void show(Screen& screen) override;
    bool read(int timeout_ms, Arrival& in) override;

private:
    void enter_raw();
    void take_back();
    void read_size();
    void hand_back();
    void suspend();
    [[noreturn]] void die_by(int sig);
    bool send(const std::string& bytes);

    bool in_tty_ = false, out_tty_ = false;
    termios raw_modes_{};  // our modes, as the terminal holds them
    bool out_dead_ = false;  // output can no longer be written
    bool out_cut_ = false;   // a signal came while the output made a frame wait
    KeyDecoder decoder_;
    Host host_{*this, &decoder_};
    Renderer renderer_;
    std::string frame_;
};

Terminal the_terminal;

void Terminal::open() {
    open_standard_descriptors();
    // A terminal whose modes cannot be read is used as plain bytes: raw
    // mode built from, and restored to, settings never read would be junk.
    in_tty_ = tcgetattr(IN, &saved_modes) == 0;
    out_tty_ = isatty(OUT);
    out_flags = std::max(0, fcntl(OUT, F_GETFL));
    if (pipe(wake_pipe) == 0) {
        for (int fd : wake_pipe) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            fcntl(fd, F_SETFL, O_NONBLOCK);  // the pipe is ours alone
        }
    }
    read_size();
    static char crash_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof crash_stack;
    sigaltstack(&stack, nullptr);
    for (int sig : CRASH) install_crash(sig);
    for (int sig : ENDING) install(sig, on_signal, true);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_signal, true);
    install(SIGTSTP, on_signal, true);
    // Ours whatever they were: ignoring them ends and stops nothing.
    install(SIGWINCH, on_signal, false);
    install(SIGCONT, on_signal, false);
    // A closed output is an ended session, seen as EPIPE, not a death that
    // would leave the terminal raw.
    std::signal(SIGPIPE, SIG_IGN);
    drawing = 1;
    enter_raw();
    con_attach(&host_);
}

void Terminal::close() {
    Screen& screen = con_screen();
    frame_.clear();
    renderer_.render(screen, frame_);
    if (renderer_.too_small()) frame_ += "\x1b[m\x1b[2J";
    renderer_.restore(frame_, screen.cursor_col(), screen.cursor_row());
    if (!send(frame_)) {  // a signal came first: the restore at its end is not out
        if (int sig = ending_pending()) die_by(sig);
        hand_back();
    }
    drawing = 0;
    restore_modes(true);
    con_attach(nullptr);
}

void Terminal::enter_raw() {
    if (!in_tty_) return;
    termios t = saved_modes;
    // Input: no CR to NL mapping (Enter stays 13), no XON/XOFF flow
    // control (Ctrl-S and Ctrl-Q are keys), no parity marks or stripping,
    // no break turned into an interrupt.
    t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF | PARMRK);
    // Output: bytes go out as written; a line feed is never made CR LF.
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    // Local: no echo, no line editing, no Ctrl-V/Ctrl-O processing; ISIG
    // stays so Ctrl-C, Ctrl-\ and Ctrl-Z remain signals.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // A read returns as soon as one byte is there.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // TCSANOW: waiting for the drain could wait for ever on a stalled
    // terminal, and keys typed ahead are kept.
    raw = 1;  // before the change, so that a crash in between still restores
    if (tcsetattr(IN, TCSANOW, &t) != 0) {
        raw = 0;
        return;
    }
    if (tcgetattr(IN, &raw_modes_) != 0) raw_modes_ = t;  // as the driver took them
}

// After a continue, by us after Ctrl-Z or after a stop from elsewhere.
// The modes are set again only when someone changed them meanwhile, and
// never with a flush: a SIGCONT can come without any stop, and keys typed
// ahead must survive it.
void Terminal::take_back() {
    drawing = 1;
    if (!in_tty_) return;
    termios now{};
    if (raw && tcgetattr(IN, &now) == 0 && same_modes(now, raw_modes_)) return;
    enter_raw();
}

void Terminal::read_size() {
    winsize ws{};
    if (out_tty_ && ioctl(OUT, TIOCGWINSZ, &ws) == 0) renderer_.set_size(ws.ws_col, ws.ws_row);
    else renderer_.set_size(0, 0);
    // The bytes a crash handler writes, for this size, into the copy no
    // handler reads until the switch.
    Renderer sized;
    sized.set_size(renderer_.cols(), renderer_.rows());
    std::string bytes;
    sized.restore(bytes, 1, 0);
    const int next = 1 - restore_current;
    const std::size_t size = std::min(bytes.size(), RESTORE_ROOM);
    std::memcpy(restore_bytes[next], bytes.data(), size);
    restore_size[next] = static_cast<std::sig_atomic_t>(size);
    std::atomic_signal_fence(std::memory_order_release);
    restore_current = next;
}

void Terminal::show(Screen& screen) { send(renderer_.frame(screen)); }

bool Terminal::read(int timeout_ms, Arrival& in) {
    if (out_dead_) return false;  // the terminal hung up or a pipe's reader left
    // A signal noted while a frame was written: act on it before waiting.
    if (any_pending()) return true;
    pollfd p[2] = {{IN, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    if (poll(p, 2, timeout_ms) < 0) return true;  // a signal: serviced before the next wait
    if (p[1].revents) drain_wake_pipe();
    if (!p[0].revents) return true;
    unsigned char buf[Host::READ_BYTES];
    const std::size_t want = std::min(sizeof buf, in.room / 2);
    const ssize_t n = ::read(IN, buf, want);
    if (n > 0) in.bytes.assign(buf, buf + n);
    // End of input, or a hung-up terminal (EIO).
    return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

void Terminal::service() {
    if (int sig = ending_pending()) die_by(sig);
    if (pending_signal[SIGTSTP]) {
        pending_signal[SIGTSTP] = 0;
        suspend();
    }
    const bool continued = pending_signal[SIGCONT];
    if (continued) {
        pending_signal[SIGCONT] = 0;
        take_back();
        renderer_.invalidate();
    }
    if (pending_signal[SIGWINCH] || continued) {
        pending_signal[SIGWINCH] = 0;
        read_size();
    }
}

void Terminal::hand_back() {
    restore_modes(restore_screen(out_cut_));
    out_cut_ = false;
    renderer_.invalidate();
}

void Terminal::suspend() {
    hand_back();
    raise_default(SIGTSTP);  // stopped here until continued
    install(SIGTSTP, on_signal, false);
    pending_signal[SIGCONT] = 1;  // take the terminal back even if SIGCONT was caught before
}

void Terminal::die_by(int sig) {
    hand_back();
    raise_default(sig);
    _exit(128 + sig);
}

// False when a signal came before all was written: the rest is dropped.
bool Terminal::send(const std::string& bytes) {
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

void host_open() { the_terminal.open(); }
void host_close() { the_terminal.close(); }

}  // namespace console
