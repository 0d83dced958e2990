// The pseudo-terminal session and its small job-control shell.
#include "tests/pty/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "procstat/proc_stats.h"
#include "tests/pty/old_kernel.h"

namespace pty_test {
namespace {

constexpr char FG = 'f';  // shell command: put the job in the foreground and continue it
constexpr char BG = 'b';  // shell command: continue the job, keeping the terminal

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

void set_flags(int fd, int fl_add) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (fl_add) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | fl_add);
}

void write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The program, in the child of the shell: its own process group, the
// terminal's foreground group, default signal dispositions but those the
// start asks to ignore, no core file.
[[noreturn]] void exec_program(const char* program, int slave, int stdin_fd, int stdout_fd, int stderr_fd,
                               const Start& start) {
    if (start.leads_session) {
        setsid();
        if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
    } else {
        setpgid(0, 0);
        tcsetpgrp(slave, getpid());  // SIGTTOU is still ignored here
    }
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    for (int sig : start.ignored) signal(sig, SIG_IGN);
    for (const std::string& entry : start.environment) putenv(const_cast<char*>(entry.c_str()));
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    dup2(stdin_fd >= 0 ? stdin_fd : slave, STDIN_FILENO);
    dup2(stdout_fd >= 0 ? stdout_fd : slave, STDOUT_FILENO);
    dup2(stderr_fd >= 0 ? stderr_fd : slave, STDERR_FILENO);
    close_range(3, ~0U, 0);
    for (int fd : start.closed) close(fd);
    if (start.without_close_range) fail_close_range();
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : start.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
}

// The session leader. Reports the job's pid, then each waitpid() change,
// as ints on status_w; takes FG commands on command_r. Ends when the job
// ends, or kills it when the test goes away (command_r at end of file).
[[noreturn]] void run_shell(const char* program, int slave, int stdin_fd, int stdout_fd, int stderr_fd, int status_w,
                           int command_r, const Start& start) {
    if (!start.leads_session) {
        setsid();
        if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
    }
    // An interactive shell ignores these; SIGHUP from a hang-up of the
    // terminal is left to reach the job through its terminal only.
    for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT, SIGHUP, SIGPIPE}) signal(sig, SIG_IGN);
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, nullptr);
    int sfd = signalfd(-1, &chld, SFD_CLOEXEC);

    pid_t job = fork();
    if (job < 0) _exit(125);
    if (job == 0) exec_program(program, slave, stdin_fd, stdout_fd, stderr_fd, start);
    if (!start.leads_session) {  // else the job's setsid() would find it a group's leader
        setpgid(job, job);
        tcsetpgrp(slave, job);
    }
    for (int fd : {stdin_fd, stdout_fd, stderr_fd})
        if (fd >= 0) close(fd);
    write_all(status_w, &job, sizeof job);

    for (;;) {
        pollfd p[2] = {{sfd, POLLIN, 0}, {command_r, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) continue;
        if (p[0].revents) {
            signalfd_siginfo info;
            [[maybe_unused]] ssize_t n = read(sfd, &info, sizeof info);
            int status = 0;
            while (waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED) == job) {
                if (WIFSTOPPED(status)) tcsetpgrp(slave, getpgrp());  // the shell takes the terminal back
                write_all(status_w, &status, sizeof status);
                if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
            }
        }
        if (p[1].revents) {
            char command = 0;
            ssize_t n = read(command_r, &command, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                kill(-job, SIGKILL);
                kill(job, SIGKILL);
                _exit(0);
            }
            if (n == 1 && command == FG) tcsetpgrp(slave, job);
            if (n == 1 && (command == FG || command == BG)) kill(-job, SIGCONT);
        }
    }
}

}  // namespace

PtySession::PtySession(const std::string& program, int cols, int rows, Input input)
    : PtySession(program, cols, rows, Start{.input = input}) {}

PtySession::PtySession(const std::string& program, int cols, int rows, const Start& start)
    : screen_(cols, rows), xterm_(cols, rows) {
    const Input input = start.input;
    std::signal(SIGPIPE, SIG_IGN);
    // A shell's usual settings, with a few values no "sane" default has, so
    // that restoring anything but the saved settings shows.
    termios t{};
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) fail("openpty");
    tcgetattr(slave_, &t);
    t.c_iflag |= IUTF8 | IMAXBEL;
    t.c_cc[VMIN] = 3;
    t.c_cc[VTIME] = 7;
    if (start.modes) start.modes(t);
    if (tcsetattr(slave_, TCSANOW, &t) != 0) fail("tcsetattr");
    tcgetattr(slave_, &initial_);
    write_all(master_, start.typed_first.data(), start.typed_first.size());
    set_flags(master_, O_NONBLOCK);
    set_flags(slave_, 0);

    int status[2], command[2], in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(status, O_CLOEXEC) != 0 || pipe2(command, O_CLOEXEC) != 0) fail("pipe");
    if (input == Input::Pipe && pipe2(in, O_CLOEXEC) != 0) fail("pipe");
    if (start.error_pipe && pipe2(err, O_CLOEXEC) != 0) fail("pipe");
    if (start.output_pipe && pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    shell_ = fork();
    if (shell_ < 0) fail("fork");
    if (shell_ == 0) {
        close(master_);
        close(status[0]);
        close(command[1]);
        for (int fd : {in[1], out[0], err[0]})
            if (fd >= 0) close(fd);
        run_shell(program.c_str(), slave_, in[0], out[1], err[1], status[1], command[0], start);
    }
    close(status[1]);
    close(command[0]);
    for (int fd : {in[0], out[1], err[1]})
        if (fd >= 0) close(fd);
    error_r_ = err[0];
    output_r_ = out[0];
    status_r_ = status[0];
    command_w_ = command[1];
    input_w_ = in[1];
    set_flags(status_r_, O_NONBLOCK);
    for (int fd : {error_r_, output_r_})
        if (fd >= 0) set_flags(fd, O_NONBLOCK);
    last_activity_ = Clock::now();

    const Clock::time_point end = Clock::now() + DEADLINE;
    while (pid_ < 0 && status_r_ >= 0 && Clock::now() < end) pump(50);
    if (pid_ < 0) throw std::runtime_error("the shell did not start the program");
}

PtySession::~PtySession() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        kill(pid_, SIGCONT);
    }
    if (command_w_ >= 0) close(command_w_);  // the shell kills what is left and ends
    if (shell_ > 0) waitpid(shell_, nullptr, 0);
    if (adopted_) waitpid(pid_, nullptr, 0);
    for (int fd : {master_, slave_, input_w_, status_r_, error_r_, output_r_})
        if (fd >= 0) close(fd);
}

termios PtySession::current_termios() const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) throw std::runtime_error("tcgetattr on the slave failed");
    return t;
}

std::string PtySession::modes_difference() const { return termios_difference(initial_, current_termios()); }

std::string PtySession::esc_difference() {
    type("\x1b");
    const std::string ended = how(wait_status());
    drain();
    if (ended != "exit 0") return "after Esc: " + ended;
    return modes_difference();
}

void PtySession::change_termios(const termios& t) {
    if (tcsetattr(slave_, TCSANOW, &t) != 0) throw std::runtime_error("tcsetattr on the slave failed");
}

void PtySession::type(std::string_view bytes) {
    last_activity_ = Clock::now();
    if (input_w_ >= 0) {
        write_all(input_w_, bytes.data(), bytes.size());
        return;
    }
    const Clock::time_point end = Clock::now() + DEADLINE;
    while (!bytes.empty() && master_ >= 0 && Clock::now() < end) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        else pump(10);  // the program is behind: keep reading its output meanwhile
    }
    deliver_typed();
    last_activity_ = Clock::now();
}

void PtySession::close_input() {
    if (input_w_ >= 0) close(input_w_);
    input_w_ = -1;
    last_activity_ = Clock::now();
}

void PtySession::hang_up() {
    read_output();
    if (master_ >= 0) close(master_);
    master_ = -1;
}

void PtySession::resize(int cols, int rows) {
    screen_.resize(cols, rows);
    xterm_.resize(cols, rows);
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
    last_activity_ = Clock::now();
}

void PtySession::send_signal(int sig) { kill(pid_, sig); }

void PtySession::foreground() {
    tell_shell(FG);
    last_activity_ = Clock::now();
}

void PtySession::background() {
    tell_shell(BG);
    last_activity_ = Clock::now();
}

void PtySession::adopt_orphans() {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) fail("PR_SET_CHILD_SUBREAPER");
}

bool PtySession::orphans_ended(milliseconds deadline) {
    if (!ended_) return false;
    if (shell_ > 0) waitpid(shell_, nullptr, 0);  // it ends with its job
    shell_ = -1;
    xterm_.end();  // the session's own child, not the program's
    const Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
        if (reaped < 0) return errno == ECHILD;
        if (reaped > 0) continue;
        if (Clock::now() >= end) return false;
        pump(10);
    }
}

void PtySession::kill_shell() {
    adopt_orphans();  // the program's, not init's, once the shell has gone
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
    shell_ = -1;
    adopted_ = true;
}

bool PtySession::read_to_end(int from, milliseconds deadline, std::string& into) {
    const Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        char buf[4096];
        const ssize_t n = read(from, buf, sizeof buf);
        if (n > 0) into.append(buf, static_cast<std::size_t>(n));
        if (n == 0) return true;
        if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
        const int left = static_cast<int>(std::chrono::duration_cast<milliseconds>(end - Clock::now()).count());
        if (left <= 0) return false;
        pollfd p{from, POLLIN, 0};
        poll(&p, 1, std::min(left, 10));
        pump(0);
    }
}

bool PtySession::error_output_ended(milliseconds deadline) {
    std::string ignored;
    return read_to_end(error_r_, deadline, ignored);
}

std::string PtySession::piped_text(int fd, milliseconds deadline) {
    std::string text;
    read_to_end(fd == STDOUT_FILENO ? output_r_ : error_r_, deadline, text);
    return text;
}

void PtySession::tell_shell(char command) { write_all(command_w_, &command, 1); }

void PtySession::hold_output(bool held) {
    held_ = held;
    last_activity_ = Clock::now();
}

void PtySession::stop_output(bool stopped) {
    if (tcflow(slave_, stopped ? TCOOFF : TCOON) != 0) throw std::runtime_error("tcflow on the slave failed");
    last_activity_ = Clock::now();
}

bool PtySession::terminal_nonblocking() const { return (fcntl(slave_, F_GETFL) & O_NONBLOCK) != 0; }

void PtySession::deliver_typed() const {
    pollfd p{slave_, POLLIN, 0};
    if (input_w_ < 0) poll(&p, 1, 0);
}

std::size_t PtySession::input_queued() const {
    deliver_typed();
    int n = 0;
    if (ioctl(input_w_ >= 0 ? input_w_ : slave_, FIONREAD, &n) != 0) return 0;
    return static_cast<std::size_t>(n);
}

std::string PtySession::take_typed() {
    deliver_typed();
    const termios was = current_termios();
    termios t = was;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    change_termios(t);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(slave_, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    change_termios(was);
    return got;
}

bool PtySession::waiting_for_input() const { return !ended_ && procstat::waiting_for_input(pid_); }

long PtySession::cpu_ticks() const { return procstat::cpu_ticks(pid_); }

long PtySession::sleeps() const { return procstat::sleeps(pid_); }

long PtySession::status_kib(const std::string& field) const { return procstat::status_field(pid_, field); }

void PtySession::read_output() {
    if (master_ < 0 || held_) return;
    char buf[65536];
    for (;;) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            output_.append(buf, static_cast<std::size_t>(n));
            screen_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
            xterm_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
            last_activity_ = Clock::now();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // EAGAIN, or EIO once nothing holds the slave open
        }
    }
}

void PtySession::read_statuses() {
    int adopted_status = 0;
    while (adopted_ && !ended_ && waitpid(pid_, &adopted_status, WNOHANG | WUNTRACED | WCONTINUED) == pid_) {
        statuses_.push_back(adopted_status);
        if (WIFEXITED(adopted_status) || WIFSIGNALED(adopted_status)) ended_ = true;
    }
    if (status_r_ < 0) return;
    char buf[256];
    for (;;) {
        ssize_t n = read(status_r_, buf, sizeof buf);
        if (n > 0) {
            status_bytes_.append(buf, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0) {
                close(status_r_);
                status_r_ = -1;
            }
            break;
        }
    }
    while (status_bytes_.size() >= sizeof(int)) {
        int value = 0;
        std::memcpy(&value, status_bytes_.data(), sizeof value);
        status_bytes_.erase(0, sizeof value);
        if (pid_ < 0) {
            pid_ = value;
            continue;
        }
        statuses_.push_back(value);
        if (WIFEXITED(value) || WIFSIGNALED(value)) ended_ = true;
    }
}

void PtySession::pump(int timeout_ms) {
    pollfd p[2] = {{held_ ? -1 : master_, POLLIN, 0}, {status_r_, POLLIN, 0}};
    if (poll(p, 2, timeout_ms) > 0 || adopted_) {
        read_output();
        read_statuses();
    }
}

std::string read_from(int fd, const std::string& until, milliseconds quiet, milliseconds deadline) {
    std::string got;
    const Clock::time_point end = Clock::now() + deadline;
    for (Clock::time_point now; (until.empty() || got.find(until) == std::string::npos) && (now = Clock::now()) < end;) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - now) + milliseconds(1);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min(left, quiet).count())) <= 0) {
            if (left > quiet) break;  // quiet for long enough
            continue;
        }
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

bool PtySession::settle(milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    while (Clock::now() < end) {
        pump(10);
        if (Clock::now() - last_activity_ >= QUIET && input_queued() == 0 && waiting_for_input()) return true;
    }
    return false;
}

std::optional<std::string> PtySession::press(std::string_view key) {
    if (!settle()) return std::nullopt;
    const std::size_t before = output_.size();
    type(key);
    if (!settle()) return std::nullopt;
    return output_.substr(before);
}

bool PtySession::wait_taken(milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    while (Clock::now() < end) {
        pump(1);
        if (ended_) return false;
        if (input_queued() == 0 && waiting_for_input()) return true;
    }
    return false;
}

bool PtySession::wait_until(const std::function<bool()>& done, milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    while (!done()) {
        if (Clock::now() >= end) return false;
        pump(10);
    }
    return true;
}

void PtySession::observe(milliseconds how_long) {
    const Clock::time_point end = Clock::now() + how_long;
    while (Clock::now() < end) pump(static_cast<int>(std::chrono::duration_cast<milliseconds>(end - Clock::now()).count()) + 1);
}

std::optional<int> PtySession::wait_status(milliseconds deadline) {
    if (!wait_until([this] { return !statuses_.empty(); }, deadline)) return std::nullopt;
    int status = statuses_.front();
    statuses_.pop_front();
    return status;
}

void PtySession::drain() {
    last_activity_ = Clock::now();
    const Clock::time_point end = Clock::now() + DEADLINE;
    while (Clock::now() < end && Clock::now() - last_activity_ < QUIET) pump(10);
}

std::string termios_difference(const termios& want, const termios& got) {
    std::ostringstream why;
    auto flags = [&](const char* name, tcflag_t a, tcflag_t b) {
        if (a != b) why << name << ": saved 0" << std::oct << a << ", now 0" << b << std::dec << "; ";
    };
    flags("c_iflag", want.c_iflag, got.c_iflag);
    flags("c_oflag", want.c_oflag, got.c_oflag);
    flags("c_cflag", want.c_cflag, got.c_cflag);
    flags("c_lflag", want.c_lflag, got.c_lflag);
    if (want.c_line != got.c_line) why << "c_line differs; ";
    for (int i = 0; i < NCCS; ++i)
        if (want.c_cc[i] != got.c_cc[i])
            why << "c_cc[" << i << "]: saved " << int(want.c_cc[i]) << ", now " << int(got.c_cc[i]) << "; ";
    if (cfgetispeed(&want) != cfgetispeed(&got) || cfgetospeed(&want) != cfgetospeed(&got)) why << "speeds differ; ";
    return why.str();
}

PipedRun run_piped(const std::string& program, std::string_view input, bool settle_first, milliseconds deadline) {
    PipedRun run;
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) fail("pipe");
    std::FILE* out = std::tmpfile();
    if (!out) fail("tmpfile");
    pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(out), STDERR_FILENO);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        close_range(3, ~0U, 0);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    write_all(in[1], input.data(), input.size());
    if (settle_first) {
        const Clock::time_point end = Clock::now() + DEADLINE;
        int queued = 1;
        while (Clock::now() < end &&
               !(ioctl(in[1], FIONREAD, &queued) == 0 && queued == 0 && procstat::waiting_for_input(pid)))
            std::this_thread::sleep_for(milliseconds(2));
    }
    close(in[1]);
    const Clock::time_point end = Clock::now() + deadline;
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    while (Clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.status = status;
            break;
        }
        pollfd p{pidfd, POLLIN, 0};
        int left = static_cast<int>(std::chrono::duration_cast<milliseconds>(end - Clock::now()).count()) + 1;
        if (pidfd < 0) std::this_thread::sleep_for(milliseconds(5));  // no pidfd: look again shortly
        else poll(&p, 1, left);
    }
    if (!run.status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (pidfd >= 0) close(pidfd);
    std::rewind(out);
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) run.output.append(buf, n);
    std::fclose(out);
    return run;
}

std::string dump(const test_support::Emulator& t) {
    std::string s;
    for (int r = 1; r <= t.rows(); ++r) s += "\n  |" + t.row_text(r) + "|";
    return s;
}

std::string signal_name(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) {  // no abbreviations of their own
        const int from_max = SIGRTMAX - sig, from_min = sig - SIGRTMIN;
        std::string name = from_max < from_min ? "RTMAX" : "RTMIN";
        const int off = std::min(from_max, from_min);
        if (off > 0) {
            name += from_max < from_min ? '-' : '+';
            name += std::to_string(off);
        }
        return name;
    }
    const char* abbreviation = sigabbrev_np(sig);
    return abbreviation ? std::string(abbreviation) : std::to_string(sig);
}

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string without_sanitizer_handlers() {
    return "ASAN_OPTIONS=" + environment_value("ASAN_OPTIONS") +
           ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

std::string how(std::optional<int> status) {
    if (!status) return "still running at the deadline";
    const int s = *status;
    if (WIFEXITED(s)) return "exit " + std::to_string(WEXITSTATUS(s));
    if (WIFSIGNALED(s)) return "killed by " + signal_name(WTERMSIG(s));
    if (WIFSTOPPED(s)) return "stopped by " + signal_name(WSTOPSIG(s));
    if (WIFCONTINUED(s)) return "continued";
    return "status " + std::to_string(s);
}

std::string killed_by(int sig) { return how(W_EXITCODE(0, sig)); }
std::string stopped_by(int sig) { return how(W_STOPCODE(sig)); }

}  // namespace pty_test
