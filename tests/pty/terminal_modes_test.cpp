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
#include <ostream>
#include <string>

#include "console/host.h"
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

// A pseudo-terminal for the host's process to run on, its modes as they
// were before it started.
class HostOnPty : public testing::Test {
protected:
    void SetUp() override {
        winsize ws{pty_test::ROWS, pty_test::COLS, 0, 0};
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    }
    void TearDown() override {
        for (int fd : {master_, slave_})
            if (fd >= 0) close(fd);
    }
    // In the host's process: the terminal as its input and output.
    void on_terminal() const {
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
    }
    // Empty when the modes are as they were before, else the difference.
    std::string modes_changed() const {
        termios now{};
        if (tcgetattr(slave_, &now) != 0) return "modes unreadable";
        return termios_difference(before_, now);
    }
    termios modes() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }

    int master_ = -1, slave_ = -1;
    termios before_{};
};

struct ModesCase {
    const char* name;
    bool unreadable;
    bool raw_while_open;
};
void PrintTo(const ModesCase& c, std::ostream* os) { *os << c.name; }

class TerminalModes : public HostOnPty, public testing::WithParamInterface<ModesCase> {};

// Modes that cannot be read are never built on nor restored to: the input
// is used as plain bytes and its modes are left alone, open and closed.
TEST_P(TerminalModes, AreOnlyChangedWhenTheyCouldBeRead) {
    const ModesCase& c = GetParam();
    int opened[2], go_on[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(go_on), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {  // the host, on the terminal
        on_terminal();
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
    ASSERT_TRUE(reading_until(master_, [&] {
        pollfd p{opened[0], POLLIN, 0};
        return poll(&p, 1, 0) > 0 && read(opened[0], &byte, 1) == 1;
    })) << "the host did not open";
    if (c.raw_while_open) {
        EXPECT_FALSE(modes().c_lflag & (ICANON | ECHO)) << "the terminal not taken raw";
    } else {
        EXPECT_EQ(modes_changed(), "") << "modes changed while open";
    }
    ASSERT_EQ(write(go_on[1], &byte, 1), 1);
    close(go_on[1]);
    const std::optional<int> status = ended(master_, pid);
    EXPECT_EQ(pty_test::how(status), "exit 0");
    EXPECT_EQ(modes_changed(), "") << "modes not as they were after closing";
    close(opened[0]);
}

struct FaultCase {
    const char* name;
    void (*set_up)();  // what the parent did to the fault's signal
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Fault : public HostOnPty, public testing::WithParamInterface<FaultCase> {};

// A fault can be neither ignored nor blocked: the kernel ends the program
// whatever the caller chose for its signal, so the terminal is handed
// back all the same. (A SIGSEGV sent with kill stays ignored: see the
// hostile tests.)
TEST_P(Fault, WhoseSignalTheCallerSetAsideStillHandsTheTerminalBack) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        on_terminal();
        GetParam().set_up();
        console::host_open();
        // A write to a read-only page: a real fault, not a sent signal.
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) *static_cast<volatile char*>(page) = 1;
        _exit(3);
    }
    const std::optional<int> status = ended(master_, pid);
    EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << pty_test::how(status);
    EXPECT_EQ(modes_changed(), "") << "modes not as they were after the fault";
}

INSTANTIATE_TEST_SUITE_P(SetAside, Fault,
                         testing::Values(FaultCase{"Ignored", [] { std::signal(SIGSEGV, SIG_IGN); }},
                                         FaultCase{"Blocked",
                                                   [] {
                                                       sigset_t set;
                                                       sigemptyset(&set);
                                                       sigaddset(&set, SIGSEGV);
                                                       sigprocmask(SIG_BLOCK, &set, nullptr);
                                                   }}),
                         pty_test::CaseName());

INSTANTIATE_TEST_SUITE_P(Reads, TerminalModes,
                         testing::Values(ModesCase{"Readable", false, true}, ModesCase{"Unreadable", true, false}),
                         pty_test::CaseName());

}  // namespace
