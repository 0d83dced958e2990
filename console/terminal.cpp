// The terminal backend. Signal handlers only note the signal and wake the
// wait through a self-pipe; everything else happens in the wait loop.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "console/backend.h"
#include "console/host.h"
#include "console/render.h"

namespace console {
namespace {

constexpr int IN = STDIN_FILENO;
constexpr int OUT = STDOUT_FILENO;

volatile std::sig_atomic_t pending_signal[NSIG];
int wake_pipe[2] = {-1, -1};

constexpr int HANDLED[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int FATAL[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_signal(int sig) {
    int saved = errno;
    pending_signal[sig] = 1;
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
    errno = saved;
}

void install_handler(int sig) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

// Delivers sig with its default action (stop or death) at once.
void raise_default(int sig) {
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

class Terminal final : public HostIo {
public:
    void open();
    void close();

    std::int64_t now_ms() override;
    void service() override;
    void show(Screen& screen) override;
    bool read(int timeout_ms, Arrival& in) override;

private:
    void enter_raw();
    void leave_raw();
    void read_size();
    void hand_back();
    void suspend();
    [[noreturn]] void die_by(int sig);
    void send(const std::string& bytes);

    bool in_tty_ = false, out_tty_ = false, raw_ = false;
    termios saved_{};
    bool out_dead_ = false;  // output can no longer be written
    Host host_{*this};
    Renderer renderer_;
    std::string frame_;
};

Terminal the_terminal;

void Terminal::open() {
    in_tty_ = isatty(IN);
    out_tty_ = isatty(OUT);
    if (in_tty_) tcgetattr(IN, &saved_);
    if (pipe(wake_pipe) == 0) {
        for (int fd : wake_pipe) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            fcntl(fd, F_SETFL, O_NONBLOCK);  // the pipe is ours alone
        }
    }
    for (int sig : HANDLED) install_handler(sig);
    // A closed output is an ended session, seen as EPIPE, not a death that
    // would leave the terminal raw.
    std::signal(SIGPIPE, SIG_IGN);
    enter_raw();
    read_size();
    con_attach(&host_);
}

void Terminal::close() {
    Screen& screen = con_screen();
    frame_.clear();
    renderer_.render(screen, frame_);
    if (renderer_.too_small()) frame_ += "\x1b[m\x1b[2J";
    renderer_.restore(frame_, screen.cursor_col(), screen.cursor_row());
    send(frame_);
    leave_raw();
    con_attach(nullptr);
}

void Terminal::enter_raw() {
    if (!in_tty_) return;
    termios raw = saved_;
    // Input: no CR to NL mapping (Enter stays 13), no XON/XOFF flow
    // control (Ctrl-S and Ctrl-Q are keys), no parity marks or stripping,
    // no break turned into an interrupt.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF | PARMRK);
    // Output: bytes go out as written; a line feed is never made CR LF.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    // Local: no echo, no line editing, no Ctrl-V/Ctrl-O processing; ISIG
    // stays so Ctrl-C, Ctrl-\ and Ctrl-Z remain signals.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // A read returns as soon as one byte is there.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_ = tcsetattr(IN, TCSAFLUSH, &raw) == 0;
}

void Terminal::leave_raw() {
    if (raw_) tcsetattr(IN, TCSAFLUSH, &saved_);
    raw_ = false;
}

void Terminal::read_size() {
    winsize ws{};
    if (out_tty_ && ioctl(OUT, TIOCGWINSZ, &ws) == 0) renderer_.set_size(ws.ws_col, ws.ws_row);
    else renderer_.set_size(0, 0);
}

std::int64_t Terminal::now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Terminal::show(Screen& screen) {
    frame_.clear();
    renderer_.render(screen, frame_);
    send(frame_);
}

bool Terminal::read(int timeout_ms, Arrival& in) {
    if (out_dead_) return false;  // the terminal hung up or a pipe's reader left
    pollfd p[2] = {{IN, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    if (poll(p, 2, timeout_ms) < 0) return true;  // a signal: serviced before the next wait
    if (p[1].revents) {
        char drain[64];
        while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (!p[0].revents) return true;
    unsigned char buf[Host::READ_BYTES];
    const std::size_t want = std::min(sizeof buf, in.room / 2);
    const ssize_t n = ::read(IN, buf, want);
    if (n > 0) in.bytes.assign(buf, buf + n);
    // End of input, or a hung-up terminal (EIO).
    return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

void Terminal::service() {
    for (int sig : FATAL)
        if (pending_signal[sig]) die_by(sig);
    if (pending_signal[SIGTSTP]) {
        pending_signal[SIGTSTP] = 0;
        suspend();
    }
    const bool continued = pending_signal[SIGCONT];
    if (continued) {
        // Continued, by us after Ctrl-Z or after a stop from elsewhere: the
        // terminal may have been changed meanwhile, so take it over afresh.
        pending_signal[SIGCONT] = 0;
        enter_raw();
        renderer_.invalidate();
    }
    if (pending_signal[SIGWINCH] || continued) {
        pending_signal[SIGWINCH] = 0;
        read_size();
    }
}

void Terminal::hand_back() {
    frame_.clear();
    renderer_.restore(frame_, 1, 0);
    send(frame_);
    leave_raw();
}

void Terminal::suspend() {
    hand_back();
    raise_default(SIGTSTP);  // stopped here until continued
    install_handler(SIGTSTP);
    pending_signal[SIGCONT] = 1;  // take the terminal back even if SIGCONT was caught before
}

void Terminal::die_by(int sig) {
    hand_back();
    raise_default(sig);
    _exit(128 + sig);
}

void Terminal::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !out_dead_) {
        ssize_t n = write(OUT, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{OUT, POLLOUT, 0};
            poll(&p, 1, -1);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            out_dead_ = true;  // the terminal hung up or a pipe's reader left
        }
    }
}

}  // namespace

void terminal_open() { the_terminal.open(); }
void terminal_close() { the_terminal.close(); }

}  // namespace console
