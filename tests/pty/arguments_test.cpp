// The real program given arguments, with a terminal for its input and its
// output on that terminal or piped: what it writes where, how it exits, and
// that the terminal's modes and screen are left alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/pty/pty_session.h"

namespace {

enum class Output { Terminal, Piped };

struct Ran {
    int status = -1;       // exit status, or -1 when it did not exit normally
    std::string terminal;  // everything written to the terminal
    std::string out;       // standard output, when piped
    std::string err;       // standard error, when piped
    std::string modes;     // empty when the terminal's modes are as before
};

void drain(int fd, std::string& into) {
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) into.append(buf, static_cast<size_t>(n));
}

Ran run(const std::vector<std::string>& args, Output output) {
    Ran r;
    int master = -1;
    int slave = -1;
    winsize ws{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return r;
    termios before{};
    tcgetattr(slave, &before);
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return r;

    std::vector<const char*> argv{pty_test::PROGRAM.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(output == Output::Terminal ? slave : out_pipe[1], 1);
        dup2(output == Output::Terminal ? slave : err_pipe[1], 2);
        closefrom(3);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    for (int fd : {master, out_pipe[0], err_pipe[0]}) fcntl(fd, F_SETFL, O_NONBLOCK);

    // Read everything as it comes until the program has ended, then what
    // is left; a program that takes over the terminal instead of leaving
    // is killed at the deadline.
    const auto end = pty_test::Clock::now() + pty_test::DEADLINE;
    int wstatus = 0;
    for (;;) {
        pollfd p[3] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        poll(p, 3, 10);
        drain(master, r.terminal);
        drain(out_pipe[0], r.out);
        drain(err_pipe[0], r.err);
        if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
        if (pty_test::Clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
    }
    drain(master, r.terminal);
    drain(out_pipe[0], r.out);
    drain(err_pipe[0], r.err);
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    termios after{};
    tcgetattr(slave, &after);
    r.modes = pty_test::termios_difference(before, after);
    for (int fd : {master, slave, out_pipe[0], err_pipe[0]}) close(fd);
    return r;
}

struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts;  // what standard output begins with
    std::string err;         // standard error, whole
};

const std::vector<Case> CASES = {
    {{"--help"}, 0, "Usage: quillabentrox-doc [-h | --help | -V | --version]\n", ""},
    {{"-h"}, 0, "Usage: quillabentrox-doc [-h | --help | -V | --version]\n", ""},
    {{"--version"}, 0, "quillabentrox-doc " QDOC_VERSION "\nCopyright (c) ", ""},
    {{"-V"}, 0, "quillabentrox-doc " QDOC_VERSION "\nCopyright (c) ", ""},
    {{"--bogus"}, 2, "", "quillabentrox-doc: unknown argument '--bogus'; try 'quillabentrox-doc --help'\n"},
    {{"-V", "extra"}, 2, "", "quillabentrox-doc: unknown argument 'extra'; try 'quillabentrox-doc --help'\n"},
    {{"--", "--help"}, 2, "", "quillabentrox-doc: unknown argument '--help'; try 'quillabentrox-doc --help'\n"},
};

std::string describe(const Case& c) {
    std::string s;
    for (const auto& a : c.args) s += a + " ";
    return s;
}

std::string without_cr(std::string s) {
    std::erase(s, '\r');
    return s;
}

// Piped, each stream gets exactly its own text and the terminal nothing.
TEST(Arguments, PipedTheyAnswerOnTheirOwnStreamsAndLeaveTheTerminalAlone) {
    for (const auto& c : CASES) {
        SCOPED_TRACE(describe(c));
        const Ran r = run(c.args, Output::Piped);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts);
        if (c.out_starts.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.terminal, "");
        EXPECT_EQ(r.modes, "");
    }
}

// On the terminal, the same text and not one escape sequence: no screen
// switch, no clear, no cursor change.
TEST(Arguments, OnTheTerminalTheyWritePlainTextAndKeepItsModes) {
    for (const auto& c : CASES) {
        SCOPED_TRACE(describe(c));
        const Ran r = run(c.args, Output::Terminal);
        EXPECT_EQ(r.status, c.status);
        const std::string text = without_cr(r.terminal);
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.substr(0, c.out_starts.size() + c.err.size()), c.out_starts + c.err);
        EXPECT_EQ(r.modes, "");
    }
}

// No argument is still the reader: it takes over the terminal; so is a
// lone --, the end of the options, and the option that keeps the legacy keys.
TEST(Arguments, WithoutArgumentsItIsTheReader) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--"}, {"--no-kitty-keys"}, {"--no-kitty-keys", "--"}}) {
        SCOPED_TRACE(args.empty() ? "none" : args[0] + (args.size() > 1 ? " " + args[1] : ""));
        pty_test::PtySession s(pty_test::PROGRAM, 80, 25, pty_test::Start{.arguments = args});
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.esc_difference(), "");
        EXPECT_NE(s.output().find('\x1b'), std::string::npos);
    }
}

}  // namespace
