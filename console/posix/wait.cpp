// Waiting in poll() on the input and the signal pipe together, so that a
// signal ends any wait.
#include "console/posix/wait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/input_loop.h"
#include "console/posix/modes.h"
#include "console/posix/signals.h"

namespace console::posix {

Wait wait_input(int timeout_ms, std::size_t want, std::vector<std::uint8_t>& bytes) {
    // No events asked: poll() still tells of a hang-up (POLLHUP, POLLERR).
    const bool reading = want > 0;
    pollfd p[2] = {{reading ? IN : job_terminal, static_cast<short>(reading ? POLLIN : 0), 0}, {wake_pipe[0], POLLIN, 0}};
    if (poll(p, 2, timeout_ms) < 0) return Wait::Nothing;  // a signal: serviced before the next wait
    if (p[1].revents) drain_wake_pipe();
    if (!p[0].revents) return Wait::Nothing;
    if (!reading) return Wait::Ended;
    unsigned char buf[InputLoop::READ_BYTES];
    const ssize_t n = ::read(IN, buf, std::min(sizeof buf, want));
    if (n > 0) {
        bytes.assign(buf, buf + n);
        return Wait::Bytes;
    }
    // End of input, or a hung-up terminal (EIO).
    return n < 0 && (errno == EINTR || errno == EAGAIN) ? Wait::Nothing : Wait::Ended;
}

}  // namespace console::posix
