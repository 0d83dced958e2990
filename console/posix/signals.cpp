// Signal handlers that only note the signal and wake the wait through a
// self-pipe; the loop acts on the notes.
#include "console/posix/signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "console/posix/portable.h"

namespace console::posix {
namespace {

// Signals whose default ends the process, acted on in the wait loop, in
// two sets: those a user sends at once, caught before the first frame
// (after those of a crash); the rest caught once it is out, and held till
// then with the real-time signals, which join them at run time: one of
// them that comes meanwhile waits.
constexpr int ENDING_FIRST[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int ENDING_LATER[] = {
    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

template <std::size_t N>
bool among(int sig, const int (&set)[N]) {
    return std::find(std::begin(set), std::end(set), sig) != std::end(set);
}

// The mask the program was started with, less the crash signals: a fault
// whose signal is blocked ends the program without its handler.
sigset_t caller_mask;
bool others_installed = false;

// Adds the signals caught once the first frame is out.
void add_later(sigset_t& set) {
    for (int sig : ENDING_LATER) sigaddset(&set, sig);
    for (int sig = first_realtime(); sig <= last_realtime(); ++sig) sigaddset(&set, sig);
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGCONT);
}

}  // namespace

volatile std::sig_atomic_t pending_signal[NSIG];
int wake_pipe[2] = {-1, -1};

void make_wake_pipe() { make_pipe(wake_pipe); }

void drain_wake_pipe() {
    char drain[64];
    while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
}

bool ends_program(int sig) {
    if (sig >= first_realtime() && sig <= last_realtime()) return true;
    return among(sig, ENDING_FIRST) || among(sig, ENDING_LATER);
}

int ending_pending() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (pending_signal[sig] && ends_program(sig)) return sig;
    return 0;
}

int stop_pending() {
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU})
        if (pending_signal[sig]) return sig;
    return 0;
}

bool urgent_pending() { return stop_pending() != 0 || ending_pending() != 0; }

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
// stays so: that choice is the caller's, and the action the one call
// returns is put back. No SA_RESTART: a signal ends a wait in the kernel
// instead of resuming it.
void install(int sig, void (*handler)(int), bool keep_ignored) {
    struct sigaction sa {}, old{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    if (sigaction(sig, &sa, &old) != 0) return;
    if (keep_ignored && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
}

void hold_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : ENDING_FIRST) sigaddset(&held, sig);
    sigaddset(&held, SIGTSTP);
    add_later(held);
    sigprocmask(SIG_BLOCK, &held, &caller_mask);
    for (int sig : CRASH) sigdelset(&caller_mask, sig);
}

void install_first_handlers() {
    for (int sig : ENDING_FIRST) install(sig, on_signal, true);
    install(SIGTSTP, on_signal, true);
    // A closed output is an ended session, seen as EPIPE, not a death that
    // would leave the terminal raw.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t mask = caller_mask;
    add_later(mask);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void install_other_handlers() {
    if (others_installed) return;
    others_installed = true;
    for (int sig : ENDING_LATER) install(sig, on_signal, true);
    for (int sig = first_realtime(); sig <= last_realtime(); ++sig) install(sig, on_signal, true);
    // Ours whatever they were: ignoring them ends and stops nothing.
    install(SIGWINCH, on_signal, false);
    install(SIGCONT, on_signal, false);
    // Never held: held, they would let a reader started in the background
    // take the terminal raw instead of stopping it.
    install(SIGTTIN, on_signal, true);
    install(SIGTTOU, on_signal, true);
    sigprocmask(SIG_SETMASK, &caller_mask, nullptr);
}

}  // namespace console::posix
