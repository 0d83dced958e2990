// The real reader sharing its terminal: with background jobs writing on
// it, output stopped by flow control or cut, as a stopped job killed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
    PtySession s(PROGRAM, 80, 25);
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
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));
    s.stop_output(true);
    s.type(PGDN);
    ASSERT_TRUE(s.wait_until([&s] { return s.input_queued() == 0; })) << "the reader never took the key";
    s.send_signal(c.signal);
    EXPECT_EQ(how(s.wait_status(WITHIN_A_SECOND)), killed_by(c.signal));
    if (!s.ended()) s.wait_status();  // late, but the rest still shows
    EXPECT_EQ(s.modes_difference(), "") << "with the output still stopped";
    EXPECT_FALSE(s.terminal_nonblocking());
    const std::size_t before = s.output().size();
    s.stop_output(false);
    EXPECT_TRUE(s.wait_until([&] { return s.output().find("\x1b[?7h", before) != std::string::npos; }))
        << "nothing handed the screen back once output resumed";
    s.drain();
    EXPECT_EQ(restored_difference(s), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, FlowControl,
                         testing::Values(FlowCase{"SIGTERM", SIGTERM}, FlowCase{"SIGINT", SIGINT},
                                         FlowCase{"SIGHUP", SIGHUP}),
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

// Stopped by Ctrl-Z, the reader has handed the terminal back and the
// shell holds it. kill %1 (bash sends SIGTERM, or SIGHUP, and then
// SIGCONT) ends it at once by that signal; it never touches the terminal
// again, so the shell's modes stay as the shell set them.
TEST_P(StoppedJob, OneKillEndsItWithoutTouchingTheTerminal) {
    const KillCase& c = GetParam();
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));
    s.type(CTRL_Z);
    ASSERT_EQ(how(s.wait_status()), stopped_by(SIGTSTP));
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
    PtySession s(PROGRAM, 80, 25);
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
        test_support::PyteScreen pyte(80, 25);
        test_support::XtermScreen xterm(80, 25);
        for (test_support::ChildScreen* t : {static_cast<test_support::ChildScreen*>(&pyte),
                                             static_cast<test_support::ChildScreen*>(&xterm)}) {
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
