// Readers of /proc/PID for watching another process from outside: its CPU
// time, sleeps, memory and whether it is blocked waiting for input.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace procstat {

// The whole of /proc/PID/FILE ("smaps", "status", ...); nothing when it
// cannot be read (the process has gone, or it is not ours to look at).
std::optional<std::string> file_text(pid_t pid, std::string_view file);

// utime + stime from /proc/PID/stat, in clock ticks; -1 when unreadable.
long cpu_ticks(pid_t pid);
// The same in milliseconds; -1 when unreadable.
double cpu_ms(pid_t pid);
// Time spent on a CPU so far, from /proc/PID/schedstat, in nanoseconds:
// finer than the clock ticks of cpu_ticks(); -1 when unreadable.
double run_ns(pid_t pid);

// A number field of /proc/PID/status, as "VmHWM" or "VmRSS" (in kB) or
// "voluntary_ctxt_switches"; -1 when it cannot be read.
long status_field(pid_t pid, std::string_view field);
// Times it gave up the CPU of its own accord, that is went to sleep.
inline long sleeps(pid_t pid) { return status_field(pid, "voluntary_ctxt_switches"); }
// Context switches, voluntary or not: each time it was woken or put off
// the CPU; -1 when unreadable.
long context_switches(pid_t pid);

// Whether the process is blocked waiting for input: asleep in poll,
// select, epoll or a read of its stdin.
bool waiting_for_input(pid_t pid);

}  // namespace procstat
