// The real reader sharing its terminal: with background jobs writing on
// it, output stopped by flow control or cut, as a stopped job killed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "procstat/proc_stats.h"
#include "tests/pty/case_names.h"
#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"
#include "tests/support/pyte_screen.h"
#include "tests/support/xterm_screen.h"

namespace {

using namespace pty_test;

// ---------------------------------------------------------------------------
// Other writers

// How long the reader draws beside the writer: long enough for a shared
// description made non-blocking to show, many times over.
constexpr milliseconds DRAWING{10000};

// As (while :; do echo x; sleep 0.001; done) & beside the reader, paging
// as fast as the terminal is read: the writer's blocking writes on the
// description it shares with the reader never fail with EAGAIN, and never
// find that description non-blocking.
TEST(SharedTerminal, ABackgroundWriterNeverFindsItNonBlockingWhileTheReaderDraws) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    std::atomic<bool> done{false};
    long writes = 0, eagain = 0, nonblocking = 0;
    std::thread writer([&, fd = s.shared_terminal()] {
        while (!done) {
            if (fcntl(fd, F_GETFL) & O_NONBLOCK) ++nonblocking;
            if (write(fd, "x", 1) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ++eagain;
            ++writes;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const Clock::time_point end = Clock::now() + DRAWING;
    int keys = 0, top = 1;
    while (Clock::now() < end) {
        const std::string& key = top == last_top_row() ? HOME : PGDN;
        top = key == HOME ? 1 : std::min(top + PAGE, last_top_row());
        s.type(key);
        if (!s.wait_taken()) break;
        ++keys;
    }
    done = true;
    writer.join();
    EXPECT_EQ(eagain, 0) << "of " << writes << " writes, beside " << keys << " pages drawn";
    EXPECT_EQ(nonblocking, 0) << "times the shared description was found non-blocking, of " << writes;
    EXPECT_GT(keys, 100) << "the reader hardly drew";
    EXPECT_EQ(s.esc_difference(), "");
    EXPECT_FALSE(s.terminal_nonblocking());
}

// ---------------------------------------------------------------------------
// Output stopped by flow control

// Bound on ending by a signal with the output stopped.
constexpr milliseconds WITHIN_A_SECOND{1000};

// Stops the output (tcflow TCOOFF) once the reader has drawn, and gives
// it a key whose frame then waits for room.
void stop_with_a_frame_waiting(PtySession& s) {
    ASSERT_TRUE(s.press(PGDN));
    s.stop_output(true);
    s.type(PGDN);
    ASSERT_TRUE(s.wait_until([&s] { return s.input_queued() == 0; })) << "the reader never took the key";
}

// Resumes the output: the bytes that hand the screen back come.
void expect_hand_back_once_resumed(PtySession& s) {
    const std::size_t before = s.output().size();
    s.stop_output(false);
    EXPECT_TRUE(s.wait_until([&] { return s.output().find("\x1b[?7h", before) != std::string::npos; }))
        << "nothing handed the screen back once output resumed";
    s.drain();
    EXPECT_EQ(restored_difference(s), "");
}

struct FlowCase {
    const char* name;
    int signal;
};
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class FlowControl : public testing::TestWithParam<FlowCase> {};

// With the terminal's output stopped (tcflow TCOOFF) and a frame waiting
// for room, the signal ends the reader at once by that signal, with the
// modes back; the bytes that hand the screen back reach it once output
// resumes.
TEST_P(FlowControl, ASignalEndsTheReaderAndTheScreenComesBackOnceOutputResumes) {
    const FlowCase& c = GetParam();
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_NO_FATAL_FAILURE(stop_with_a_frame_waiting(s));
    s.send_signal(c.signal);
    EXPECT_EQ(how(s.wait_status(WITHIN_A_SECOND)), killed_by(c.signal));
    if (!s.ended()) s.wait_status();  // late, but the rest still shows
    EXPECT_EQ(s.modes_difference(), "") << "with the output still stopped";
    EXPECT_FALSE(s.terminal_nonblocking());
    expect_hand_back_once_resumed(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, FlowControl,
                         testing::Values(FlowCase{"SIGTERM", SIGTERM}, FlowCase{"SIGINT", SIGINT},
                                         FlowCase{"SIGHUP", SIGHUP}),
                         CaseName());

// Whether the thread is blocked in write().
bool in_write(pid_t tid) {
    const std::optional<std::string> call = procstat::file_text(getpid(), "task/" + std::to_string(tid) + "/syscall");
    return call && call->rfind(std::to_string(SYS_write) + " ", 0) == 0;
}

// The shell writes as soon as the reader has ended ("Terminated", its
// prompt), and with the output stopped its write waits as well. Once
// output resumes, the hand-back comes first: after it, it would move the
// cursor from the prompt to the last row and leave the shell's idea of
// its column wrong.
TEST(FlowControlOrder, TheHandBackComesBeforeWhatTheShellWritesAfterTheReaderEnded) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_NO_FATAL_FAILURE(stop_with_a_frame_waiting(s));
    s.send_signal(SIGTERM);
    ASSERT_EQ(how(s.wait_status()), killed_by(SIGTERM));
    const std::string prompt = "Terminated  $ ";
    std::atomic<pid_t> writer_id{0};
    std::thread shell([&] {
        writer_id = gettid();
        [[maybe_unused]] ssize_t n = write(s.shared_terminal(), prompt.data(), prompt.size());
    });
    const bool waiting = s.wait_until([&] { return writer_id != 0 && in_write(writer_id); });
    const std::size_t before = s.output().size();
    s.stop_output(false);
    shell.join();
    ASSERT_TRUE(waiting) << "the shell's write never waited for the stopped output";
    ASSERT_TRUE(s.wait_until([&] { return s.output().find(prompt, before) != std::string::npos; }));
    s.drain();
    const std::size_t hand_back = s.output().find("\x1b[?7h", before);
    ASSERT_NE(hand_back, std::string::npos) << "nothing handed the screen back once output resumed";
    EXPECT_LT(hand_back, s.output().find(prompt, before)) << "the shell's bytes came first";
}

class SessionLeader : public testing::TestWithParam<FlowCase> {};

// Run as its own session's leader (ssh -t, xterm -e, setsid -c), the
// reader hangs its session up as it ends: the child that writes the
// hand-back once output resumes must not die of that hang-up, which is
// meant for the session it leaves, after a crash as after any signal.
TEST_P(SessionLeader, TheHandBackOutlivesTheReadersDeath) {
    const FlowCase& c = GetParam();
    Start start;
    start.leads_session = true;
    start.environment = {without_sanitizer_handlers()};
    PtySession s(PROGRAM, COLS, ROWS, start);
    ASSERT_NO_FATAL_FAILURE(stop_with_a_frame_waiting(s));
    s.send_signal(c.signal);
    ASSERT_EQ(how(s.wait_status()), killed_by(c.signal));
    expect_hand_back_once_resumed(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionLeader,
                         testing::Values(FlowCase{"SIGSEGV", SIGSEGV}, FlowCase{"SIGABRT", SIGABRT},
                                         FlowCase{"SIGBUS", SIGBUS}, FlowCase{"SIGTERM", SIGTERM}),
                         CaseName());

struct HangUpCase {
    const char* name;
    bool leads_session;
    int signal;
};
void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class RestoreChildHangUp : public testing::TestWithParam<HangUpCase> {};

// The child left to write the hand-back learns from the terminal itself
// that it has gone: once the terminal closes, its write fails and it ends
// rather than wait for ever for output to resume.
TEST_P(RestoreChildHangUp, EndsWhenTheTerminalCloses) {
    const HangUpCase& c = GetParam();
    Start start;
    start.leads_session = c.leads_session;
    start.environment = {without_sanitizer_handlers()};
    PtySession s(PROGRAM, COLS, ROWS, start);
    ASSERT_NO_FATAL_FAILURE(stop_with_a_frame_waiting(s));
    s.adopt_orphans();
    s.send_signal(c.signal);
    ASSERT_EQ(how(s.wait_status()), killed_by(c.signal));
    s.hang_up();
    EXPECT_TRUE(s.orphans_ended(DEADLINE)) << "the restore child outlived its terminal";
}

INSTANTIATE_TEST_SUITE_P(Leaders, RestoreChildHangUp,
                         testing::Values(HangUpCase{"JobBySigterm", false, SIGTERM},
                                         HangUpCase{"SessionLeaderBySigsegv", true, SIGSEGV}),
                         CaseName());

struct ChildCase {
    const char* name;
    bool without_close_range;
};
void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

class RestoreChild : public testing::TestWithParam<ChildCase> {};

// What is left to write once output resumes is written by a child that
// holds nothing but the terminal: a caller waiting for the end of the
// reader's standard error (a pipe) gets it as soon as the reader has
// ended, the output still stopped; on a kernel without close_range() too.
TEST_P(RestoreChild, HoldsNothingButTheTerminal) {
    Start start;
    start.without_close_range = GetParam().without_close_range;
    start.error_pipe = true;
    PtySession s(PROGRAM, COLS, ROWS, start);
    ASSERT_NO_FATAL_FAILURE(stop_with_a_frame_waiting(s));
    s.send_signal(SIGTERM);
    ASSERT_EQ(how(s.wait_status()), killed_by(SIGTERM));
    EXPECT_TRUE(s.error_output_ended(WITHIN_A_SECOND)) << "standard error still held open";
    expect_hand_back_once_resumed(s);
}

INSTANTIATE_TEST_SUITE_P(Kernels, RestoreChild,
                         testing::Values(ChildCase{"WithCloseRange", false}, ChildCase{"WithoutCloseRange", true}),
                         CaseName());

// ---------------------------------------------------------------------------
// A stopped job killed

struct KillCase {
    const char* name;
    std::vector<int> sent;  // in turn, as the shell sends them
    int ends_by;
    bool tostop;  // stty tostop typed at the shell meanwhile
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class StoppedJob : public testing::TestWithParam<KillCase> {};

// Draws a page, then Ctrl-Z: stopped, the terminal handed back.
void suspend_by_ctrl_z(PtySession& s) {
    ASSERT_TRUE(s.press(PGDN));
    s.type(CTRL_Z);
    ASSERT_EQ(how(s.wait_status()), stopped_by(SIGTSTP));
}

// Stopped by Ctrl-Z, the reader has handed the terminal back and the
// shell holds it. kill %1 (bash sends SIGTERM, or SIGHUP, and then
// SIGCONT) ends it at once by that signal; it never touches the terminal
// again, so the shell's modes stay as the shell set them.
TEST_P(StoppedJob, OneKillEndsItWithoutTouchingTheTerminal) {
    const KillCase& c = GetParam();
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_NO_FATAL_FAILURE(suspend_by_ctrl_z(s));
    s.drain();
    if (c.tostop) {
        termios t = s.current_termios();
        t.c_lflag |= TOSTOP;
        s.change_termios(t);
    }
    const termios shell = s.current_termios();
    const std::size_t written = s.output().size();
    for (int sig : c.sent) s.send_signal(sig);
    std::optional<int> status;
    do status = s.wait_status();
    while (status && WIFCONTINUED(*status));
    EXPECT_EQ(how(status), killed_by(c.ends_by));
    s.drain();
    EXPECT_EQ(termios_difference(shell, s.current_termios()), "") << "the shell's modes changed";
    EXPECT_EQ(s.output().size(), written) << "bytes written after the stop: " << s.output().substr(written);
}

INSTANTIATE_TEST_SUITE_P(
    Kills, StoppedJob,
    testing::Values(KillCase{"KillTerm", {SIGTERM, SIGCONT}, SIGTERM, false},
                    KillCase{"KillHup", {SIGHUP, SIGCONT}, SIGHUP, false},
                    KillCase{"KillIntThenCont", {SIGINT, SIGCONT}, SIGINT, false},
                    KillCase{"KillTermWithTostop", {SIGTERM, SIGCONT}, SIGTERM, true},
                    KillCase{"KillHupWithTostop", {SIGHUP, SIGCONT}, SIGHUP, true},
                    KillCase{"KillIntThenContWithTostop", {SIGINT, SIGCONT}, SIGINT, true}),
    CaseName());

// ---------------------------------------------------------------------------
// A job in the background whose terminal goes

struct GoneCase {
    const char* name;
    bool shell_killed;  // kill -9 of the shell: its session loses the terminal
    bool closed;        // the terminal closes, as its window does
    int sent;           // then sent to the reader, or 0
};
void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class BackgroundJob : public testing::TestWithParam<GoneCase> {};

// Ctrl-Z, then bg: the reader runs in the background, waiting for fg,
// and leaves the terminal to the shell. When the terminal goes, closed or
// lost with the session that held it, the reader ends as on a hang-up
// instead of living on, and touches nothing on the way: a terminal its
// session no longer holds is not its to take back, whatever signal comes.
TEST_P(BackgroundJob, EndsWhenItsTerminalGoesAndTouchesNothing) {
    const GoneCase& c = GetParam();
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_NO_FATAL_FAILURE(suspend_by_ctrl_z(s));
    s.background();
    ASSERT_EQ(how(s.wait_status()), "continued");
    s.drain();
    const termios shell = s.current_termios();
    const std::size_t written = s.output().size();
    if (c.shell_killed) s.kill_shell();
    if (c.closed) s.hang_up();
    if (c.sent) s.send_signal(c.sent);
    EXPECT_EQ(how(s.wait_status()), "exit 0");
    if (c.closed) return;  // nothing more to read from it
    s.drain();
    EXPECT_EQ(termios_difference(shell, s.current_termios()), "") << "the shell's modes changed";
    EXPECT_EQ(s.output().size(), written) << "bytes written after bg: " << s.output().substr(written);
}

INSTANTIATE_TEST_SUITE_P(Gone, BackgroundJob,
                         testing::Values(GoneCase{"TerminalClosed", false, true, 0},
                                         GoneCase{"ShellKilledThenTerminalClosed", true, true, 0},
                                         GoneCase{"ShellKilledThenContinued", true, false, SIGCONT},
                                         GoneCase{"ShellKilledThenResized", true, false, SIGWINCH}),
                         CaseName());

// ---------------------------------------------------------------------------
// Output cut mid-sequence

// Each way the first frame can be cut inside an escape sequence: the
// sequence so far, its digits all alike, one of each.
std::vector<std::size_t> cuts_inside_sequences(const std::string& frame) {
    std::vector<std::size_t> cuts;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] != '\x1b') continue;
        std::string shape = "\x1b";
        for (std::size_t k = i + 1; k <= frame.size(); ++k) {
            if (seen.insert(shape).second) cuts.push_back(k);
            if (k == frame.size()) break;
            const char c = frame[k];
            const bool csi_body = k == i + 1 ? c == '[' : frame[i + 1] == '[' && c >= 0x20 && c <= 0x3f;
            if (!csi_body) break;  // c ends the sequence
            shape += std::isdigit(static_cast<unsigned char>(c)) ? '0' : c;
        }
    }
    return cuts;
}

// Output dropped on the way out can leave the terminal inside a sequence;
// the bytes that hand the screen back must not be read as its tail. pyte
// and xterm.js take an ESC inside a control sequence as the sequence's
// end, so they show the cut.
TEST(CutOutput, TheHandBackEndsASequenceItCutsInto) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    const std::string frame = s.output();
    s.send_signal(SIGTERM);
    ASSERT_EQ(how(s.wait_status()), killed_by(SIGTERM));
    s.drain();
    const std::string hand_back = s.output().substr(frame.size());
    ASSERT_FALSE(hand_back.empty());
    const std::vector<std::size_t> cuts = cuts_inside_sequences(frame);
    ASSERT_GT(cuts.size(), 4u);
    for (std::size_t cut : cuts) {
        std::string shown;
        for (std::size_t i = cut - 1; i < cut; --i) {
            if (frame[i] == '\x1b') {
                shown = "ESC" + frame.substr(i + 1, cut - i - 1);
                break;
            }
        }
        SCOPED_TRACE("cut after \"" + shown + "\"");
        test_support::PyteScreen pyte(COLS, ROWS);
        test_support::XtermScreen xterm(COLS, ROWS);
        test_support::ChildScreen* const screens[] = {&pyte, &xterm};
        for (test_support::ChildScreen* t : screens) {
            SCOPED_TRACE(t == &pyte ? "pyte" : "xterm.js");
            t->feed(frame.substr(0, cut));
            t->feed(hand_back);
            t->feed("\x1b[12;40HZ");
            const test_support::TermCell probe = t->cell(40, 12);
            EXPECT_EQ(probe.ch, std::uint32_t{'Z'});
            EXPECT_EQ(int(probe.fg), DEFAULT) << "colours left set";
            EXPECT_EQ(int(probe.bg), DEFAULT) << "colours left set";
        }
    }
}

}  // namespace
