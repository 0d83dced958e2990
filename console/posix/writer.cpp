// Output without blocking in write(): room is waited for in poll(),
// beside the signal pipe.
#include "console/posix/writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "console/posix/portable.h"
#include "console/posix/signals.h"

namespace console::posix {
namespace {

// How the output is written: on a non-blocking description of our own;
// blocking, where a write never waits (a file, /dev/null); or, where no
// description of our own could be had, blocking after a poll() has seen
// room, in pieces small enough to fit it, a signal ending any write that
// still waits (the handlers have no SA_RESTART).
enum class Way { Own, Plain, Polled };
Way way = Way::Plain;

// What a poll() that sees room promises to take without waiting: a pipe
// takes PIPE_BUF, a terminal at least its wake-up mark.
constexpr std::size_t POLLED_PIECE = 256;

// Waits for room, for a signal (heed), or for input on watched, until the
// deadline. Done when there may be room now.
Put wait_room(Progress& progress, std::int64_t deadline, bool heed, bool look_first, int watched) {
    if (heed) install_other_handlers();  // what start-up left for the first wait
    pollfd p[3] = {{out_fd, POLLOUT, 0}, {heed ? wake_pipe[0] : -1, POLLIN, 0}, {watched, POLLIN, 0}};
    if (look_first && poll(p, 1, 0) == 1) return Put::Done;
    int timeout = -1;
    if (deadline >= 0) {
        const std::int64_t left = deadline - monotonic_ms();
        if (left <= 0) return Put::Late;
        timeout = static_cast<int>(left);
    }
    progress.waited = true;
    const int ready = poll(p, 3, timeout);
    if (ready == 0) return Put::Late;
    if (ready > 0 && p[1].revents) drain_wake_pipe();  // the flags say what came; looked at by the caller
    if (ready > 0 && p[2].revents && !p[0].revents && !p[1].revents) return Put::Input;
    return Put::Done;
}

}  // namespace

// Whether fd leads where standard output does: the same pipe, or the
// same terminal. A terminal's device number is not enough: /dev/tty has
// one of its own, and opened afresh it leads to the opener's controlling
// terminal, maybe not the one descriptor 1 was opened on. So the device
// behind it too where the system tells it, and whether it is the
// controlling terminal (a session has one: both are, or neither).
bool leads_to_output(int fd) {
    struct stat out {}, st{};
    if (fstat(OUT, &out) != 0 || fstat(fd, &st) != 0 || (out.st_mode & S_IFMT) != (st.st_mode & S_IFMT)) return false;
    if (!S_ISCHR(out.st_mode)) return out.st_dev == st.st_dev && out.st_ino == st.st_ino;
    unsigned long out_device = 0, device = 0;
    const bool told = terminal_device(OUT, out_device);
    return out.st_rdev == st.st_rdev && told == terminal_device(fd, device) && out_device == device &&
           tcgetsid(OUT) == tcgetsid(fd);
}

namespace {

// A description of the program's own of standard output's file, opened
// by open_one(flags); -1 when none leads where descriptor 1 does.
template <class Open>
int own_description(Open open_one, int flags) {
    const int fd = open_one(flags);
    if (fd < 0 || leads_to_output(fd)) return fd;
    close(fd);
    return -1;
}

}  // namespace

int out_fd = OUT;

void open_output(bool tty) {
    if (!tty) {
        struct stat st {};
        if (fstat(OUT, &st) != 0) return;  // closed: nothing to write to anyway
        if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return;
        way = Way::Polled;
        if (!S_ISFIFO(st.st_mode)) return;  // a socket cannot be opened afresh
    }
    constexpr int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = own_description(reopen_output, flags);
    if (fd < 0 && tty) {
        fd = own_description(
            [](int how) {
                char name[256];
                return ttyname_r(OUT, name, sizeof name) == 0 ? open(name, how) : -1;
            },
            flags);
    }
    if (fd >= 0) {
        out_fd = fd;
        way = Way::Own;
    } else {
        way = Way::Polled;
    }
}

std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Put put(const char* data, std::size_t size, Progress& progress, std::int64_t deadline, bool heed, int watched) {
    std::size_t& done = progress.done;
    while (done < size) {
        if (heed && urgent_pending()) return Put::Signal;
        std::size_t piece = size - done;
        if (way == Way::Polled) {
            if (const Put room = wait_room(progress, deadline, heed, true, watched); room != Put::Done) return room;
            if (heed && urgent_pending()) return Put::Signal;
            piece = std::min(piece, POLLED_PIECE);
        }
        const ssize_t n = write(out_fd, data + done, piece);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Put::Closed;
        if (const Put room = wait_room(progress, deadline, heed, false, watched); room != Put::Done) return room;
    }
    return Put::Done;
}

void put_waiting(const char* data, std::size_t size) {
    if (way == Way::Own) fcntl(out_fd, F_SETFL, fcntl(out_fd, F_GETFL) & ~O_NONBLOCK);
    while (size > 0) {
        const ssize_t n = write(out_fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
        // The shell's description, left non-blocking by someone: wait in poll().
        pollfd p{out_fd, POLLOUT, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
    }
}

}  // namespace console::posix
