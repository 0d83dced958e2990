// What a kernel older than the one the tests run on lacks, simulated for
// the process that asks, and for what it runs.
#pragma once

namespace pty_test {

// From now on close_range() fails with ENOSYS, as before Linux 5.9 (a
// seccomp filter, kept across exec). Ends the process when it cannot.
void fail_close_range();

}  // namespace pty_test
