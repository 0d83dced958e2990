// The POSIX host's signals: which ones end the program, the notes their
// handlers leave for the loop, and the pipe that wakes a wait when one comes.
#pragma once

#include <csignal>

namespace console::posix {

// Set by the handlers, cleared by the loop once it has acted.
extern volatile std::sig_atomic_t pending_signal[NSIG];
// Written by the handlers, watched by every wait; both ends non-blocking.
extern int wake_pipe[2];

void make_wake_pipe();
void drain_wake_pipe();

bool ends_program(int sig);
// The first signal noted that ends the program, or 0.
int ending_pending();
// The first stop signal noted (Ctrl-Z, or SIGTTIN or SIGTTOU sent), or 0.
int stop_pending();
// A signal that must be acted on before anything more is written.
bool urgent_pending();
bool any_pending();

// Notes the signal and wakes the wait.
void on_signal(int sig);
// Delivers sig with its default action (stop or death) at once.
void raise_default(int sig);
// Installs a handler, unless keep_ignored and the signal was ignored when
// the program started.
void install(int sig, void (*handler)(int), bool keep_ignored);

// Signals after which the program cannot go on.
inline constexpr int CRASH[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The handlers the loop acts on, in steps, so that the first frame waits
// for few system calls: every signal the loop catches held (and those of
// a crash let through, blocked or not by the caller); the ones a user
// sends at once caught, and let through; the rest caught at the first
// wait, and the caller's mask back.
void hold_signals();
void install_first_handlers();
void install_other_handlers();

}  // namespace console::posix
