// The terminal backend. Signal handlers only note the signal and wake the
// wait through a self-pipe; everything else happens in the wait loop.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "console/con.h"
#include "console/keys.h"
#include "console/render.h"

namespace console {
namespace {

constexpr int IN = STDIN_FILENO;
constexpr int OUT = STDOUT_FILENO;
constexpr int READ_BYTES = 4096;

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

std::int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class Terminal final : public Backend {
public:
    void open();
    void close();
    void poll_input(CodeQueue& queue) override;
    void wait_input(Screen& screen, CodeQueue& queue) override;

private:
    void enter_raw();
    void leave_raw();
    void read_size();
    void read_input(CodeQueue& queue);
    void push(CodeQueue& queue);
    void service_signals();
    void hand_back();
    void suspend();
    [[noreturn]] void die_by(int sig);
    void send(const std::string& bytes);

    bool in_tty_ = false, out_tty_ = false, raw_ = false;
    termios saved_{};
    bool ended_ = false;     // input ended or the terminal hung up
    bool out_dead_ = false;  // output can no longer be written
    KeyDecoder decoder_;
    KeyDecoder::Codes codes_;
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
    con_attach(this);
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

void Terminal::push(CodeQueue& queue) {
    for (std::uint8_t c : codes_) queue.push(c);
    codes_.clear();
    // Past the end of input every take is Esc, so the reader leaves as
    // after the Esc key instead of waiting for a key that cannot come.
    if (ended_ && queue.empty()) queue.push(27);
}

void Terminal::read_input(CodeQueue& queue) {
    unsigned char buf[READ_BYTES];
    // Each byte yields at most two codes; read no more than fits.
    std::size_t want = static_cast<std::size_t>(std::min(READ_BYTES, queue.room() / 2));
    if (want == 0) return;
    ssize_t n = read(IN, buf, want);
    if (n > 0) {
        std::int64_t now = now_ms();
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], now, codes_);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        decoder_.finish(codes_);
        ended_ = true;
    }
    push(queue);
}

void Terminal::poll_input(CodeQueue& queue) {
    service_signals();
    if (ended_) {
        push(queue);
        return;
    }
    decoder_.expire(now_ms(), codes_);
    push(queue);
    pollfd p{IN, POLLIN, 0};
    if (queue.empty() && poll(&p, 1, 0) > 0) read_input(queue);
}

void Terminal::wait_input(Screen& screen, CodeQueue& queue) {
    while (queue.empty()) {
        service_signals();
        if (!queue.empty()) break;
        frame_.clear();
        renderer_.render(screen, frame_);
        send(frame_);
        if (ended_) {
            push(queue);
            break;
        }
        pollfd p[2] = {{IN, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int timeout = decoder_.wait_ms(now_ms());
        int n = poll(p, 2, timeout);
        if (n < 0) continue;  // a signal: serviced at the top
        if (p[1].revents) {
            char drain[64];
            while (read(wake_pipe[0], drain, sizeof drain) > 0) {
            }
        }
        if (p[0].revents) read_input(queue);
        else if (n == 0) {
            decoder_.expire(now_ms(), codes_);
            push(queue);
        }
    }
}

void Terminal::service_signals() {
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
            out_dead_ = ended_ = true;  // the terminal hung up or a pipe's reader left
        }
    }
}

}  // namespace

void terminal_open() { the_terminal.open(); }
void terminal_close() { the_terminal.close(); }

}  // namespace console
