// The Unix host on its own, over a pseudo-terminal, with tcgetattr() made
// to fail (linked with --wrap) where isatty() still says "terminal".
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "console/host_open.h"
#include "tests/pty/case_names.h"
#include "tests/pty/pty_session.h"

extern "C" int __real_tcgetattr(int fd, termios* t);

namespace {

bool modes_unreadable = false;

}  // namespace

extern "C" int __wrap_tcgetattr(int fd, termios* t) {
    if (modes_unreadable) {
        errno = EIO;
        return -1;
    }
    return __real_tcgetattr(fd, t);
}

namespace {

using pty_test::termios_difference;

// Reads what the host writes, so that it never waits for room, until
// done() holds; false at the deadline.
template <class Done>
bool reading_until(int master, Done done) {
    const auto end = std::chrono::steady_clock::now() + pty_test::DEADLINE;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd p{master, POLLIN, 0};
        char buf[4096];
        if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) [[maybe_unused]] ssize_t n = read(master, buf, sizeof buf);
    }
    return true;
}

// How the host's process ended, reading its output meanwhile; nothing
// (and the process killed) at the deadline.
std::optional<int> ended(int master, pid_t pid) {
    std::optional<int> status;
    reading_until(master, [&] {
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) == pid) status = s;
        return status.has_value();
    });
    if (!status) kill(pid, SIGKILL);
    return status;
}

struct ModesCase {
    const char* name;
    bool unreadable;
    bool raw_while_open;
};
void PrintTo(const ModesCase& c, std::ostream* os) { *os << c.name; }

class TerminalModes : public testing::TestWithParam<ModesCase> {};

// Modes that cannot be read are never built on nor restored to: the input
// is used as plain bytes and its modes are left alone, open and closed.
TEST_P(TerminalModes, AreOnlyChangedWhenTheyCouldBeRead) {
    const ModesCase& c = GetParam();
    int master = -1, slave = -1;
    winsize ws{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    int opened[2], go_on[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go_on), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {  // the host, on the terminal
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        modes_unreadable = c.unreadable;
        console::host_open();
        char byte = 0;
        [[maybe_unused]] ssize_t n = write(opened[1], &byte, 1);
        n = read(go_on[0], &byte, 1);
        console::host_close();
        _exit(0);
    }
    close(opened[1]);
    close(go_on[0]);

    char byte = 0;
    ASSERT_TRUE(reading_until(master, [&] {
        pollfd p{opened[0], POLLIN, 0};
        return poll(&p, 1, 0) > 0 && read(opened[0], &byte, 1) == 1;
    })) << "the host did not open";
    termios now{};
    ASSERT_EQ(tcgetattr(slave, &now), 0);
    if (c.raw_while_open) {
        EXPECT_FALSE(now.c_lflag & (ICANON | ECHO)) << "the terminal not taken raw";
    } else {
        EXPECT_EQ(termios_difference(before, now), "") << "modes changed while open";
    }
    ASSERT_EQ(write(go_on[1], &byte, 1), 1);
    close(go_on[1]);
    const std::optional<int> status = ended(master, pid);
    EXPECT_EQ(pty_test::how(status), "exit 0");
    ASSERT_EQ(tcgetattr(slave, &now), 0);
    EXPECT_EQ(termios_difference(before, now), "") << "modes not as they were after closing";
    for (int fd : {master, slave, opened[0]}) close(fd);
}

// A fault cannot be ignored: the kernel ends the program whatever the
// caller chose for its signal, so the terminal is handed back all the
// same. (A SIGSEGV sent with kill stays ignored: see the hostile tests.)
TEST(TerminalModes, AFaultWhoseSignalWasIgnoredStillHandsTheTerminalBack) {
    int master = -1, slave = -1;
    winsize ws{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        std::signal(SIGSEGV, SIG_IGN);
        console::host_open();
        // A write to a read-only page: a real fault, not a sent signal.
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) *static_cast<volatile char*>(page) = 1;
        _exit(3);
    }
    const std::optional<int> status = ended(master, pid);
    EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << pty_test::how(status);
    termios now{};
    ASSERT_EQ(tcgetattr(slave, &now), 0);
    EXPECT_EQ(termios_difference(before, now), "") << "modes not as they were after the fault";
    close(master);
    close(slave);
}

INSTANTIATE_TEST_SUITE_P(Reads, TerminalModes,
                         testing::Values(ModesCase{"Readable", false, true}, ModesCase{"Unreadable", true, false}),
                         pty_test::CaseName());

}  // namespace
