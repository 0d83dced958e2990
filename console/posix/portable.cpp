// The calls that only some systems have, and their fallbacks; which ones
// a build has is decided by console/posix/CMakeLists.txt.
#include "console/posix/portable.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace console::posix {
namespace {

// The descriptor limit for closing by hand; the one POSIX guarantees
// until read_descriptor_limit() has read the real one.
int descriptor_limit = _POSIX_OPEN_MAX;

// Closes [from, to) one by one, to is at most descriptor_limit.
void close_each(int from, int to) {
    for (int fd = from; fd < to && fd < descriptor_limit; ++fd) close(fd);
}

// Closes [from, to), through one call where the system has it and it
// works: a kernel before 5.9 has no close_range() and says ENOSYS.
void close_between(int from, int to) {
    if (from >= to) return;
#if QDOC_HAVE_CLOSE_RANGE
    if (close_range(static_cast<unsigned>(from), static_cast<unsigned>(to - 1), 0) == 0) return;
#endif
    close_each(from, to);
}

}  // namespace

bool make_pipe(int fds[2]) {
#if QDOC_HAVE_PIPE2
    return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0;
#else
    if (pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        fcntl(fds[i], F_SETFD, FD_CLOEXEC);
        fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    }
    return true;
#endif
}

pid_t fork_bare() {
#if QDOC_HAVE__FORK
    return _Fork();
#else
    return fork();
#endif
}

// A limit of its own for "no limit", and for one above what a loop of
// closes may take: far above any descriptor a caller hands over.
void read_descriptor_limit() {
    constexpr rlim_t most = 1 << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > most) descriptor_limit = static_cast<int>(most);
    else if (limit.rlim_cur > static_cast<rlim_t>(descriptor_limit)) descriptor_limit = static_cast<int>(limit.rlim_cur);
}

void close_all_but(int keep, int also_keep) {
    int from = 0;
    for (int kept : {std::min(keep, also_keep), std::max(keep, also_keep)}) {
        if (kept < from) continue;  // none (-1), or the same one twice
        close_between(from, kept);
        from = kept + 1;
    }
    close_between(from, INT_MAX);
}

int reopen_output(int flags) {
#if QDOC_HAVE_PROC_SELF_FD
    return open("/proc/self/fd/1", flags);
#else
    static_cast<void>(flags);
    return -1;
#endif
}

bool terminal_device(int fd, unsigned long& device) {
#if QDOC_HAVE_TIOCGDEV
    unsigned int dev = 0;
    if (ioctl(fd, TIOCGDEV, &dev) != 0) return false;
    device = dev;
    return true;
#else
    static_cast<void>(fd);
    static_cast<void>(device);
    return false;
#endif
}

}  // namespace console::posix
