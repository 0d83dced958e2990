// The real reader where its output stalls, its descriptors are closed,
// its signals ignored or a SIGCONT comes unasked: it still hands back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/pty/case_names.h"
#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"
#include "tests/pty/stalled_output.h"

namespace {

using namespace pty_test;

// Bound on acting on a signal or an ended input; the reader needs a small
// fraction of it, a reader that cannot act never gets there.
constexpr milliseconds PROMPTLY{2000};

// How the child ended; nothing (and the child killed) when it had not
// within the deadline.
std::optional<int> status_within(pid_t pid, milliseconds deadline) {
    std::optional<int> status;
    const Clock::time_point end = Clock::now() + deadline;
    for (int s = 0; !status && Clock::now() < end; std::this_thread::sleep_for(milliseconds(5)))
        if (waitpid(pid, &s, WNOHANG) == pid) status = s;
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return status;
}

// Modes, descriptor flags and screen as the shell must find them; reads
// the held output first.
void expect_handed_back(PtySession& s, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(s.modes_difference(), "");
    EXPECT_FALSE(s.terminal_nonblocking()) << "the terminal left non-blocking for the shell";
    s.hold_output(false);
    s.drain();
    EXPECT_EQ(restored_difference(s), "");
}

// ---------------------------------------------------------------------------
// Output that stalls

struct StalledCase {
    const char* name;
    int signal;
    std::vector<std::string> environment;
};
void PrintTo(const StalledCase& c, std::ostream* os) { *os << c.name; }

class StalledOutput : public testing::TestWithParam<StalledCase> {};

// The terminal takes nothing more, with a frame half written: a signal
// sent then still ends the reader at once, by that signal, and the modes
// are back before anything more is read from it.
TEST_P(StalledOutput, ASignalStillEndsTheReaderAndTheModesComeBack) {
    const StalledCase& c = GetParam();
    PtySession s(PROGRAM, COLS, ROWS, Start{.environment = c.environment});
    ASSERT_TRUE(s.settle());
    ASSERT_TRUE(stall_output(s)) << "the reader's output never filled the terminal";
    s.send_signal(c.signal);
    EXPECT_EQ(how(s.wait_status(PROMPTLY)), killed_by(c.signal));
    expect_handed_back(s, "with the output still stalled");
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledOutput,
                         testing::Values(StalledCase{"SIGTERM", SIGTERM, {}}, StalledCase{"SIGHUP", SIGHUP, {}},
                                         StalledCase{"SIGQUIT", SIGQUIT, {}}, StalledCase{"SIGINT", SIGINT, {}},
                                         StalledCase{"SIGUSR1", SIGUSR1, {}},
                                         StalledCase{"SIGSEGV", SIGSEGV, {without_sanitizer_handlers()}}),
                         CaseName());

// kill -TSTP with the output stalled stops the reader with the terminal
// handed back; fg redraws a whole page, once the terminal takes output
// again. (Which page: the keys it had not read when it stopped were typed
// ahead of the stop, and are dropped as on every hand-back.)
TEST(StalledOutputStop, KillTstpStillStopsItAndFgDrawsAWholePageAgain) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    ASSERT_TRUE(stall_output(s)) << "the reader's output never filled the terminal";
    s.send_signal(SIGTSTP);
    ASSERT_EQ(how(s.wait_status(PROMPTLY)), stopped_by(SIGTSTP));
    expect_handed_back(s, "while stopped");
    s.foreground();
    ASSERT_EQ(how(s.wait_status()), "continued");
    ASSERT_TRUE(s.settle());
    const int top = shown_top(s.screen());
    ASSERT_NE(top, 0) << "no whole page after fg" << dump(s.screen());
    ASSERT_TRUE(s.press(HOME));
    ASSERT_TRUE(s.press(DOWN));
    EXPECT_EQ(page_difference(s, 2), "");
    EXPECT_EQ(s.esc_difference(), "");
}

struct PeerCase {
    const char* name;
    bool socket;  // else a pipe
};
void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class StalledPeer : public testing::TestWithParam<PeerCase> {};

// Output that is not a terminal stalls too: a pipe or a socket whose
// reader has stopped reading. Keys come from a pipe, one page a key, until
// one stays unread; a SIGTERM then still ends the reader at once.
TEST_P(StalledPeer, ASignalStillEndsTheReader) {
    int out[2], in[2];
    if (GetParam().socket) ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out), 0);
    else ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        execl(PROGRAM.c_str(), PROGRAM.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    auto unread = [&] {
        int n = 0;
        return ioctl(in[1], FIONREAD, &n) == 0 ? n : 0;
    };
    bool stalled = false;
    for (int typed = 1; typed < 5000 && !stalled; ++typed) {
        const std::string& key = typed % 20 == 0 ? HOME : PGDN;
        ASSERT_EQ(write(in[1], key.data(), key.size()), static_cast<ssize_t>(key.size()));
        const Clock::time_point end = Clock::now() + milliseconds(300);
        while (unread() > 0 && Clock::now() < end) std::this_thread::sleep_for(milliseconds(1));
        stalled = unread() > 0 && typed >= 16;
    }
    ASSERT_TRUE(stalled) << "the reader's output never filled";
    kill(pid, SIGTERM);
    EXPECT_EQ(how(status_within(pid, PROMPTLY)), killed_by(SIGTERM));
    for (int fd : {in[1], out[0]}) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Outputs, StalledPeer, testing::Values(PeerCase{"Pipe", false}, PeerCase{"Socket", true}),
                         CaseName());

// ---------------------------------------------------------------------------
// Closed standard descriptors

struct ClosedCase {
    const char* name;
    std::vector<int> closed;
    std::string typed;  // then; "" for nothing
};
void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedDescriptors : public testing::TestWithParam<ClosedCase> {};

// A closed input is an ended one: the reader leaves at once. A closed
// output writes nowhere, and the keys still work.
TEST_P(ClosedDescriptors, LeaveWithStatusZeroAndTheModesAsTheyWere) {
    const ClosedCase& c = GetParam();
    PtySession s(PROGRAM, COLS, ROWS, Start{.closed = c.closed});
    if (!c.typed.empty()) {
        ASSERT_TRUE(s.settle()) << "the reader does not wait for keys";
        s.type(c.typed);
    }
    EXPECT_EQ(how(s.wait_status(PROMPTLY)), "exit 0");
    s.drain();
    EXPECT_EQ(s.modes_difference(), "");
    if (c.closed == std::vector<int>{0}) {
        EXPECT_EQ(final_clear_difference(s), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptors,
                         testing::Values(ClosedCase{"Input", {0}, ""}, ClosedCase{"Output", {1}, PGDN + ESC},
                                         ClosedCase{"All", {0, 1, 2}, ""}),
                         CaseName());

// ---------------------------------------------------------------------------
// Standard output opened on an earlier controlling terminal

// As sh -c 'exec 1>/dev/tty; exec setsid -w -c quillabentrox-doc <&3':
// standard output is /dev/tty opened while terminal A was the controlling
// one, and the reader runs in a session of its own whose controlling
// terminal is B, its input. Opened afresh, that /dev/tty would lead to B:
// the frames must still go where descriptor 1 leads, to A.
TEST(EarlierTerminal, FramesGoWhereStandardOutputLeads) {
    int master[2], slave[2];
    winsize ws{ROWS, COLS, 0, 0};
    for (int t = 0; t < 2; ++t) ASSERT_EQ(openpty(&master[t], &slave[t], nullptr, nullptr, &ws), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        if (ioctl(slave[0], TIOCSCTTY, 0) != 0) _exit(126);
        const int dev_tty = open("/dev/tty", O_RDWR);
        const pid_t reader = fork();
        if (reader == 0) {
            setsid();
            if (dev_tty < 0 || ioctl(slave[1], TIOCSCTTY, 0) != 0) _exit(126);
            dup2(slave[1], STDIN_FILENO);
            dup2(dev_tty, STDOUT_FILENO);
            dup2(slave[1], STDERR_FILENO);
            close_range(3, ~0U, 0);
            for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
            execl(PROGRAM.c_str(), PROGRAM.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (reader < 0 || waitpid(reader, &status, 0) != reader) _exit(125);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    for (int fd : {slave[0], slave[1]}) close(fd);
    const std::string title = "Documentation";
    EXPECT_NE(read_from(master[0], title, DEADLINE, DEADLINE).find(title), std::string::npos)
        << "no frame on standard output's terminal";
    EXPECT_EQ(read_from(master[1], title, milliseconds(100), milliseconds(100)).find(title), std::string::npos)
        << "the frames went to the controlling terminal";
    ASSERT_EQ(write(master[1], "\x1b", 1), 1);
    EXPECT_EQ(how(status_within(pid, PROMPTLY)), "exit 0");
    for (int fd : master) close(fd);
}

// ---------------------------------------------------------------------------
// Continued from elsewhere

// A SIGCONT can come without any stop. This one finds the modes changed
// behind the reader's back (line editing on, as by an stty from
// elsewhere), with keys typed meanwhile held in the unfinished line where
// no read sees them: it puts its modes back without a flush, and reads
// them all.
TEST(Continue, KeysHeldInALineSurviveASigcontThatFindsTheModesChanged) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    termios changed = s.current_termios();
    changed.c_lflag |= ICANON;
    s.change_termios(changed);
    s.type(HOME + repeat(DOWN, 20));
    s.send_signal(SIGCONT);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s, 21), "") << "keys typed ahead of the SIGCONT were lost";
    EXPECT_FALSE(s.current_termios().c_lflag & ICANON) << "the reader's modes not put back";
    EXPECT_EQ(s.esc_difference(), "");
}

// How many whole frames the output holds from `from` on: each begins by
// clearing the screen.
std::size_t whole_frames(const std::string& output, std::size_t from) { return count(output, "\x1b[2J", from); }

// A stream of SIGCONTs from elsewhere (a loop of kill -CONT) brings a
// whole frame once it is over, not one each: the reader takes the
// terminal back at each, but draws only once they stop coming. (One,
// here; a loaded machine may leave a gap in the stream that draws one more.)
TEST(Continue, AStreamOfSigcontsCostsAFewWholeFramesNotOneEach) {
    constexpr int CONTINUES = 100;
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    const std::size_t before = s.output().size();
    for (int i = 0; i < CONTINUES; ++i) {
        s.send_signal(SIGCONT);
        s.observe(milliseconds(2));
    }
    ASSERT_TRUE(s.wait_until([&] { return whole_frames(s.output(), before) > 0; })) << "no whole frame after them";
    ASSERT_TRUE(s.settle());
    const std::size_t frames = whole_frames(s.output(), before);
    EXPECT_LT(frames, std::size_t{CONTINUES / 10}) << "whole frames for " << CONTINUES << " continues";
    EXPECT_EQ(page_difference(s, 1 + PAGE), "");
    EXPECT_EQ(s.esc_difference(), "");
}

// Stopped by SIGSTOP (which it cannot see) and continued by fg: the modes
// are still its own, and keys typed meanwhile, waiting in the terminal's
// input queue, are read, not flushed.
TEST(Continue, KeysTypedWhileStoppedFromElsewhereSurviveFg) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    s.send_signal(SIGSTOP);
    ASSERT_EQ(how(s.wait_status()), stopped_by(SIGSTOP));
    const std::string keys = HOME + repeat(DOWN, 20);
    s.type(keys);
    ASSERT_TRUE(s.wait_until([&] { return s.input_queued() == keys.size(); }));
    s.foreground();
    ASSERT_EQ(how(s.wait_status()), "continued");
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s, 21), "") << "keys typed while stopped were lost";
}

// ---------------------------------------------------------------------------
// Signals the caller ignored

struct IgnoredCase {
    const char* name;
    int signal;
    std::string typed;  // the key that sends it; "" to send it with kill
    std::vector<std::string> environment;
};
void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class IgnoredSignal : public testing::TestWithParam<IgnoredCase> {};

// Started with the signal ignored (nohup ignores SIGHUP, a shell without
// job control SIGINT and SIGQUIT for a background job), the reader leaves
// it so: it still runs and takes keys after the signal came, and leaves
// as usual.
TEST_P(IgnoredSignal, StaysIgnored) {
    const IgnoredCase& c = GetParam();
    PtySession s(PROGRAM, COLS, ROWS, Start{.ignored = {c.signal}, .environment = c.environment});
    ASSERT_TRUE(s.settle());
    if (c.typed.empty()) s.send_signal(c.signal);
    else s.type(c.typed);
    // Pending signals are dealt with before the reader runs on, so once it
    // has answered a key typed after it, the signal has been delivered.
    ASSERT_TRUE(s.press(PGDN)) << "the reader did not take a key after the signal: " << how(s.wait_status(milliseconds(0)));
    EXPECT_EQ(page_difference(s, 1 + PAGE), "");
    EXPECT_EQ(s.esc_difference(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignal,
                         testing::Values(IgnoredCase{"SighupUnderNohup", SIGHUP, "", {}},
                                         IgnoredCase{"CtrlC", SIGINT, CTRL_C, {}},
                                         IgnoredCase{"CtrlBackslash", SIGQUIT, CTRL_BACKSLASH, {}},
                                         IgnoredCase{"CtrlZ", SIGTSTP, CTRL_Z, {}},
                                         IgnoredCase{"Sigterm", SIGTERM, "", {}},
                                         IgnoredCase{"Sigusr1", SIGUSR1, "", {}},
                                         IgnoredCase{"Sigalrm", SIGALRM, "", {}},
                                         IgnoredCase{"Sigsegv", SIGSEGV, "", {without_sanitizer_handlers()}}),
                         CaseName());

}  // namespace
