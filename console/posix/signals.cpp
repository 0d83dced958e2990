// Signal handlers that only note the signal and wake the wait through a
// self-pipe; the loop acts on the notes.
#include "console/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace console::posix {
namespace {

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

}  // namespace

volatile std::sig_atomic_t pending_signal[NSIG];
int wake_pipe[2] = {-1, -1};

void make_wake_pipe() {
    if (pipe(wake_pipe) != 0) return;
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);  // the pipe is ours alone
    }
}

void drain_wake_pipe() {
    char drain[64];
    while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
}

bool ends_program(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return true;
    return std::find(std::begin(ENDING), std::end(ENDING), sig) != std::end(ENDING);
}

int ending_pending() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (pending_signal[sig] && ends_program(sig)) return sig;
    return 0;
}

bool urgent_pending() { return pending_signal[SIGTSTP] || ending_pending() != 0; }

bool any_pending() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (pending_signal[sig]) return true;
    return false;
}

void on_signal(int sig) {
    int saved = errno;
    pending_signal[sig] = 1;
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
    errno = saved;
}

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

// A signal ignored when the program started (nohup, a background job)
// stays so: that choice is the caller's. No SA_RESTART: a signal ends a
// wait in the kernel instead of resuming it.
void install(int sig, void (*handler)(int), bool keep_ignored) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    if (keep_ignored && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void install_loop_handlers() {
    for (int sig : ENDING) install(sig, on_signal, true);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_signal, true);
    install(SIGTSTP, on_signal, true);
    // Ours whatever they were: ignoring them ends and stops nothing.
    install(SIGWINCH, on_signal, false);
    install(SIGCONT, on_signal, false);
    // A closed output is an ended session, seen as EPIPE, not a death that
    // would leave the terminal raw.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace console::posix
