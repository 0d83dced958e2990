// The POSIX host's raw mode: the input terminal's modes as found, the
// ones it runs with, and putting the found ones back.
#pragma once

#include <termios.h>

#include <csignal>

namespace console::posix {

constexpr int IN = 0;

// Whether the input terminal has our modes; read by a crash handler.
extern volatile std::sig_atomic_t raw;

// Reads the modes to restore; false when they cannot be read, and the
// input is then used as plain bytes.
bool save_modes();
// Our modes; those the driver took go into taken. False when refused.
bool enter_raw(termios& taken);
bool same_modes(const termios& a, const termios& b);
// The terminal job control is asked about: the input's, else the
// output's, else none (-1). Set once at start, by set_job_terminal().
extern int job_terminal;
void set_job_terminal(int fd);
// Whether this process's group is the terminal's foreground group. One
// that is not has handed the terminal back (Ctrl-Z, then bg or kill) and
// must not touch it: the shell has it. Async-signal-safe.
bool in_foreground();
// Whether the session has lost the controlling terminal it had at start
// (its leader ended, or the terminal hung up): then no fg can come.
bool terminal_lost();
// Puts the modes back as found; waits for the output to drain only when
// it flows. Async-signal-safe.
void restore_modes(bool output_flows);

}  // namespace console::posix
