// The hand-back a signal handler can do with async-signal-safe calls
// only, and the crash handlers that do it.
#include "console/posix/restore.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "console/posix/modes.h"
#include "console/posix/portable.h"
#include "console/posix/signals.h"
#include "console/posix/writer.h"

namespace console::posix {
namespace {

// How long the bytes that hand the terminal back may wait for room on the
// way out, before the output counts as stuck.
constexpr int RESTORE_MS = 100;

// Two copies, so that the loop can write one while a handler reads the other.
constexpr std::size_t RESTORE_ROOM = 64;
char restore_bytes[2][RESTORE_ROOM];
volatile std::sig_atomic_t restore_size[2] = {0, 0};
volatile std::sig_atomic_t restore_current = 0;

// Crash signals the caller ignored: one sent with kill() stays ignored,
// but a real fault cannot be (the kernel ends the program regardless), so
// the handler is there for it all the same.
volatile std::sig_atomic_t crash_ignored[NSIG];

void write_when_room(const char* bytes, std::size_t size);

void on_crash(int sig, siginfo_t* info, void*) {
    if (crash_ignored[sig] && info && info->si_code <= 0) return;  // sent, not a fault
    if (in_foreground()) restore_modes(restore_screen(false, true));
    raise_default(sig);
    // A fault, not a sent signal, comes back when the handler returns, and
    // now meets the default action.
}

void install_crash(int sig) {
    struct sigaction sa {}, old{};
    sa.sa_sigaction = on_crash;
    sigfillset(&sa.sa_mask);  // nothing else runs while the terminal is handed back
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;  // a stack overflow still gets its restore
    if (sigaction(sig, &sa, &old) != 0) return;
    crash_ignored[sig] = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
}

// Output stopped by flow control (XOFF, Scroll Lock) or stalled takes
// the bytes only once it resumes, long after the program has ended by its
// signal: a child that outlives it writes them then, and ends once they
// are out or the terminal hangs up (its writes fail). In a session of its
// own, it gets none of the terminal's signals, the hang-up of a session's
// end included, and job control does not stop its writes. What was sent
// to the group it left before it left (the hang-up of a session whose
// leader the program was, held while a crash handler runs) is dropped:
// it was never meant for the child.
//
// The program ends only once the child is about to write (or after
// RESTORE_MS), so that the child's write is under way before the shell,
// told of the end, writes its own: the terminal takes the shell's bytes
// only after the child's.
void write_when_room(const char* bytes, std::size_t size) {
    int ready[2];  // closed by the child when it is about to write
    const bool told = pipe(ready) == 0;
    const pid_t child = fork_bare();
    if (child != 0) {
        if (!told) return;
        close(ready[1]);
        pollfd p{ready[0], POLLIN, 0};
        if (child > 0) poll(&p, 1, RESTORE_MS);
        close(ready[0]);
        return;
    }
    setsid();
    struct sigaction ign {}, dfl{};
    ign.sa_handler = SIG_IGN;
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&ign.sa_mask);
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        sigaction(sig, &ign, nullptr);  // drops one pending
        sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_all_but(out_fd, told ? ready[1] : -1);
    if (told) close(ready[1]);
    put_waiting(bytes, size);
    _exit(0);
}

}  // namespace

volatile std::sig_atomic_t drawing = 0;

// Into the copy no handler reads until the switch.
void set_restore_bytes(std::string_view bytes) {
    const int next = 1 - restore_current;
    const std::size_t size = std::min(bytes.size(), RESTORE_ROOM);
    std::memcpy(restore_bytes[next], bytes.data(), size);
    restore_size[next] = static_cast<std::sig_atomic_t>(size);
    std::atomic_signal_fence(std::memory_order_release);
    restore_current = next;
}

bool restore_screen(bool output_cut, bool outlive, std::size_t* written) {
    if (written) *written = 0;
    if (!drawing) return !output_cut;
    const int current = restore_current;
    std::atomic_signal_fence(std::memory_order_acquire);
    const char* bytes = restore_bytes[current];
    const std::size_t size = static_cast<std::size_t>(restore_size[current]);
    if (output_cut) tcflush(OUT, TCOFLUSH);  // what the stalled terminal has not taken
    Progress first, second;
    bool flows = put(bytes, size, first, monotonic_ms() + RESTORE_MS, false) == Put::Done && !output_cut;
    std::size_t out = first.done;
    if (first.done < size) {
        tcflush(OUT, TCOFLUSH);
        // Whole again: the flush may have dropped the start, and the bytes
        // begin by ending whatever sequence they cut into.
        // What the output took stands ahead of anything written after
        // the program ends; only the rest is left to the child.
        out = 0;
        if (put(bytes, size, second, monotonic_ms() + RESTORE_MS, false) == Put::Late && outlive) {
            write_when_room(bytes + second.done, size - second.done);
            out = size;
        } else {
            out = second.done;
        }
        flows = false;
    }
    if (written) *written = out;
    drawing = 0;
    return flows;
}

void install_crash_handlers() {
    static char crash_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof crash_stack;
    sigaltstack(&stack, nullptr);
    for (int sig : CRASH) install_crash(sig);
}

}  // namespace console::posix
