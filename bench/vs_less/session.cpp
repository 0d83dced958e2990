// A program in its pseudo-terminal, started with forkpty, fed
// keys and read until its frame is complete.
#include "bench/vs_less/session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>

namespace vs_less {
namespace {

// Set by the handler; the time is taken when the pipe wakes the driver,
// which waits on nothing else then but the program's output.
std::atomic<bool> child_exited{false};
int chld_pipe[2] = {-1, -1};

void on_sigchld(int) {
    const int saved = errno;
    child_exited.store(true);
    char b = 0;
    [[maybe_unused]] ssize_t n = write(chld_pipe[1], &b, 1);
    errno = saved;
}

void drain_chld_pipe() {
    char d[64];
    while (read(chld_pipe[0], d, sizeof d) > 0) {
    }
}

}  // namespace

bool watch_child_exits() {
    if (pipe(chld_pipe) != 0) return false;
    for (int fd : chld_pipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    struct sigaction sa {};
    sa.sa_handler = on_sigchld;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);
    return true;
}

void forget_child_exits() {
    drain_chld_pipe();
    child_exited.store(false);
}

Session::~Session() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool Session::start() {
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(prog_.path.c_str()));
    for (const auto& a : prog_.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env_) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    forget_child_exits();
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        signal(SIGCHLD, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);  // not to the programs started after it
    return true;
}

bool Session::alive() {
    if (reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    reaped_ = true;
    return false;
}

void Session::take(const char* buf, std::size_t n) {
    out_.append(buf, n);
    tail_.append(buf, n);
    // The mode changes in the order they came; the last one stands.
    for (std::size_t i = 0; i + 5 <= tail_.size(); ++i) {
        if (tail_.compare(i, 5, "\x1b[?1h") == 0) app_cursor_ = true;
        if (tail_.compare(i, 5, "\x1b[?1l") == 0) app_cursor_ = false;
    }
    if (tail_.size() > 4) tail_.erase(0, tail_.size() - 4);
}

std::size_t Session::read_frame(int first_ms, Clock::time_point& last) {
    std::size_t got = 0;
    const Clock::time_point begin = Clock::now();
    char buf[65536];
    for (;;) {
        const double waited = got ? ms_between(last, Clock::now()) : ms_between(begin, Clock::now());
        const int window = got ? quiet_ms_ : first_ms;
        if (waited >= window) break;
        pollfd p{master_, POLLIN, 0};
        const int n = poll(&p, 1, std::max(1, static_cast<int>(std::ceil(window - waited))));
        if (n <= 0) continue;  // timed out or interrupted: the top decides
        const ssize_t r = read(master_, buf, sizeof buf);
        if (r > 0) {
            last = Clock::now();
            got += static_cast<std::size_t>(r);
            take(buf, static_cast<std::size_t>(r));
        } else if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            break;  // EIO: the terminal's other side has closed
        }
    }
    return got;
}

Clock::time_point Session::send(Key k) {
    const std::string b = key_bytes(k, app_cursor_);
    std::size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = write(master_, b.data() + done, b.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
    }
    return Clock::now();
}

void Session::drain_for(int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    char buf[65536];
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, std::max(1, static_cast<int>(std::ceil(ms_between(now, end))))) <= 0) continue;
        const ssize_t r = read(master_, buf, sizeof buf);
        if (r > 0) take(buf, static_cast<std::size_t>(r));
        else if (r == 0 || (errno != EAGAIN && errno != EINTR)) return;
    }
}

bool Session::wait_exit(Clock::time_point& exited, int& status, int timeout_ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    char buf[65536];
    bool master_open = true, seen = false;
    while (Clock::now() < end) {
        pollfd p[2] = {{master_open ? master_ : -1, POLLIN, 0}, {chld_pipe[0], POLLIN, 0}};
        const int n = poll(p, 2, 50);
        if (n > 0 && p[1].revents) {
            if (!seen) exited = Clock::now();
            seen = true;
            drain_chld_pipe();
        }
        if (n > 0 && p[0].revents) {
            const ssize_t r = read(master_, buf, sizeof buf);
            if (r > 0) take(buf, static_cast<std::size_t>(r));
            else if (r == 0 || (errno != EAGAIN && errno != EINTR)) master_open = false;
        }
        if (child_exited.load() && waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            if (!seen) exited = Clock::now();
            while (master_open) {  // what it wrote last (ours' final clear)
                const ssize_t r = read(master_, buf, sizeof buf);
                if (r <= 0) break;
                take(buf, static_cast<std::size_t>(r));
            }
            return true;
        }
    }
    return false;
}

}  // namespace vs_less
