// The calls of the POSIX host that not every system has, each beside the
// fallback it takes where the build found it missing (console/posix/
// CMakeLists.txt checks; QDOC_POSIX_FALLBACKS takes every fallback).
#pragma once

#include <sys/types.h>

#include <csignal>

namespace console::posix {

// A pipe whose ends are both close-on-exec and non-blocking; false when
// none could be made.
bool make_pipe(int fds[2]);

// fork() without the fork handlers a library may have registered, which a
// crash handler must not run. Async-signal-safe.
pid_t fork_bare();

// Reads how many descriptors the process may have, for close_all_but()
// where it closes them one by one. Called once, before any handler.
void read_descriptor_limit();
// Closes every descriptor but keep and also_keep (-1: none). Async-signal-safe.
void close_all_but(int keep, int also_keep = -1);

// Opens afresh the file standard output leads to, a description of the
// program's own, with flags; -1 where the system has no way to (then a
// terminal is opened by its name).
int reopen_output(int flags);

// The terminal device behind fd, where the system can tell it from the
// device of the file opened (a /dev/tty leads to the controlling terminal
// of its opener's session); false where it cannot.
bool terminal_device(int fd, unsigned long& device);

// The real-time signals, where the system has them (macOS has none: an
// empty range there).
#ifdef SIGRTMIN
inline int first_realtime() { return SIGRTMIN; }
inline int last_realtime() { return SIGRTMAX; }
#else
inline int first_realtime() { return 1; }
inline int last_realtime() { return 0; }
#endif

}  // namespace console::posix
