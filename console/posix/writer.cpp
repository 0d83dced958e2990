// Output without blocking in write(): room is waited for in poll(),
// beside the signal pipe.
#include "console/posix/writer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "console/posix/signals.h"

namespace console::posix {

int out_flags = 0;

void read_out_flags() { out_flags = std::max(0, fcntl(OUT, F_GETFL)); }

std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A terminal that takes no more (a stalled link, a paused pane, a pipe
// whose reader sleeps) must not hold up a signal. The descriptor is
// shared with the shell, which must never find it non-blocking:
// O_NONBLOCK is set for each write() alone and taken off right after. A
// SIGKILL or SIGSTOP between the two fcntl() calls would leave it set,
// but those leave the terminal raw anyway.
Put put(const char* data, std::size_t size, Progress& progress, std::int64_t deadline, bool heed) {
    std::size_t& done = progress.done;
    while (done < size) {
        if (heed && urgent_pending()) return Put::Signal;
        const bool toggle = !(out_flags & O_NONBLOCK);
        if (toggle) fcntl(OUT, F_SETFL, out_flags | O_NONBLOCK);
        const ssize_t n = write(OUT, data + done, size - done);
        const int error = errno;
        if (toggle) fcntl(OUT, F_SETFL, out_flags);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && error == EINTR) continue;
        if (n == 0 || (error != EAGAIN && error != EWOULDBLOCK)) return Put::Closed;
        int timeout = -1;
        if (deadline >= 0) {
            const std::int64_t left = deadline - monotonic_ms();
            if (left <= 0) return Put::Late;
            timeout = static_cast<int>(left);
        }
        progress.waited = true;
        pollfd p[2] = {{OUT, POLLOUT, 0}, {heed ? wake_pipe[0] : -1, POLLIN, 0}};
        const int ready = poll(p, 2, timeout);
        if (ready == 0) return Put::Late;
        if (ready > 0 && p[1].revents) drain_wake_pipe();  // the flags say what came; looked at above
    }
    return Put::Done;
}

}  // namespace console::posix
