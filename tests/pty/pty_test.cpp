// The real reader in real pseudo-terminals, its output read back through an
// independent emulator (libvterm, and xterm.js beside it) and compared with
// manual.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pty/case_names.h"
#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"
#include "tests/support/vterm_screen.h"

namespace {

using namespace pty_test;
using test_support::VtermScreen;

// Bound on leaving once the input has ended or the terminal hung up.
constexpr milliseconds PROMPTLY{2000};

std::string window_name(int cols, int rows) { return std::to_string(cols) + "x" + std::to_string(rows); }

// ---------------------------------------------------------------------------
// Start

TEST(Start, ShowsTheFirstPageBetweenTheBarsWithTheCursorParked) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s, 1), "");
}

TEST(Start, TakesTheTerminalRawButKeepsSignalKeys) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    const termios t = s.current_termios();
    EXPECT_FALSE(t.c_lflag & ECHO) << "echo on";
    EXPECT_FALSE(t.c_lflag & ICANON) << "line editing on";
    EXPECT_FALSE(t.c_iflag & IXON) << "XON/XOFF flow control on";
    EXPECT_TRUE(t.c_lflag & ISIG) << "Ctrl-C, Ctrl-\\ and Ctrl-Z no longer signals";
}

// ---------------------------------------------------------------------------
// Moving through the manual

TEST(Paging, EachKeyMovesTheTopRowWithinTheManualAndNoOpMovesWriteNothing) {
    const int last = last_top_row();
    struct Step {
        const char* name;
        std::string key;
        int top;
    };
    const std::vector<Step> steps = {
        {"PgDn", PGDN, 1 + PAGE},
        {"PgDn", PGDN, 1 + 2 * PAGE},
        {"Down", DOWN, 2 + 2 * PAGE},
        {"Up", UP, 1 + 2 * PAGE},
        {"PgUp", PGUP, 1 + PAGE},
        {"PgUp", PGUP, 1},
        {"Up at the top", UP, 1},
        {"PgUp at the top", PGUP, 1},
        {"Home at the top", HOME, 1},
        {"Down from the top", DOWN, 2},
        {"PgUp stops at the top", PGUP, 1},
        {"End", END, last},
        {"Down at the end", DOWN, last},
        {"PgDn at the end", PGDN, last},
        {"End at the end", END, last},
        {"Up from the end", UP, last - 1},
        {"PgDn stops at the end", PGDN, last},
        {"PgUp from the end", PGUP, last - PAGE},
        {"Home", HOME, 1},
        {"End from the top", END, last},
    };
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(page_difference(s, 1), "");
    int top = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + ", from top row " + std::to_string(top));
        const std::optional<std::string> out = s.press(step.key);
        ASSERT_TRUE(out) << "the program did not settle";
        EXPECT_EQ(page_difference(s, step.top), "");
        if (step.top == top) {
            EXPECT_EQ(out->size(), 0u) << "a move that changes nothing must write nothing";
        }
        top = step.top;
    }
}

TEST(Paging, KeysTypedAtOnceAreEachTaken) {
    const int last = last_top_row();
    struct Burst {
        const char* name;
        std::string keys;
        int top;
    };
    const std::vector<Burst> bursts = {
        {"30 Down, PgDn, 2 Up", repeat(DOWN, 30) + PGDN + repeat(UP, 2), 1 + 30 + PAGE - 2},
        {"30 PgDn", repeat(PGDN, 30), last},
        {"5 Up, Home, 3 Down", repeat(UP, 5) + HOME + repeat(DOWN, 3), 4},
        {"3 PgUp", repeat(PGUP, 3), 1},
    };
    PtySession s(PROGRAM, COLS, ROWS);
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.name);
        ASSERT_TRUE(s.press(burst.keys)) << "the program did not settle";
        EXPECT_EQ(page_difference(s, burst.top), "");
    }
}

TEST(Keys, OtherKeysAreIgnoredAndWriteNothing) {
    struct Key {
        const char* name;
        std::string bytes;
    };
    const std::vector<Key> keys = {
        {"x", "x"},           {"q", "q"},           {"space", " "},          {"Enter", "\r"},
        {"Tab", "\t"},        {"Backspace", "\x7f"}, {"Ctrl-D", "\x04"},      {"Ctrl-Q", "\x11"},
        {"Left", "\x1b[D"},   {"Right", "\x1b[C"},  {"F1", "\x1bOP"},        {"F5", "\x1b[15~"},
        {"Insert", "\x1b[2~"}, {"Delete", "\x1b[3~"}, {"Ctrl-S", "\x13"},
    };
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));  // mid-manual, so a key taken as any move would show
    ASSERT_EQ(page_difference(s, 1 + PAGE), "");
    for (const Key& key : keys) {
        const std::optional<std::string> out = s.press(key.bytes);
        ASSERT_TRUE(out) << key.name << ": the program did not settle";
        EXPECT_EQ(out->size(), 0u) << key.name << " wrote bytes: the key is to be ignored";
    }
    EXPECT_EQ(page_difference(s, 1 + PAGE), "");
    // Ctrl-S came last: with flow control off it stopped no output.
    ASSERT_TRUE(s.press(PGDN));
    EXPECT_EQ(page_difference(s, 1 + 2 * PAGE), "");
}

// ---------------------------------------------------------------------------
// Window sizes

struct Window {
    int cols, rows;
};
void PrintTo(const Window& w, std::ostream* os) { *os << window_name(w.cols, w.rows); }
std::string window_param_name(const testing::TestParamInfo<Window>& info) {
    std::string name = "W";  // names start with a letter
    name += window_name(info.param.cols, info.param.rows);
    return name;
}

class LargeWindow : public testing::TestWithParam<Window> {};

// Scrolling and inserted lines must not paint past the frame, nor the final
// clear.
TEST_P(LargeWindow, FrameStaysTopLeftAndTheRestBlankInDefaultColours) {
    const int last = last_top_row();
    PtySession s(PROGRAM, GetParam().cols, GetParam().rows);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s, 1), "");
    const std::pair<std::string, int> moves[] = {{DOWN, 2}, {PGDN, 2 + PAGE}, {UP, 1 + PAGE}, {END, last}, {UP, last - 1}, {HOME, 1}};
    for (const auto& [key, top] : moves) {
        SCOPED_TRACE("to top row " + std::to_string(top));
        ASSERT_TRUE(s.press(key));
        EXPECT_EQ(page_difference(s, top), "");
    }
    s.type(ESC);
    EXPECT_EQ(how(s.wait_status()), "exit 0");
    s.drain();
    EXPECT_EQ(final_clear_difference(s), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeWindow,
                         testing::Values(Window{COLS, ROWS}, Window{COLS + 1, ROWS}, Window{COLS, ROWS + 1}, Window{100, 30}, Window{132, 50}),
                         window_param_name);

class SmallWindow : public testing::TestWithParam<Window> {};

TEST_P(SmallWindow, ShowsTheCentredNoticeAndEscStillLeaves) {
    PtySession s(PROGRAM, GetParam().cols, GetParam().rows);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(notice_difference(s), "");
    EXPECT_EQ(s.esc_difference(), "");
    for (int r = 1; r <= s.screen().rows(); ++r)
        EXPECT_EQ(s.screen().row_text(r), std::string(static_cast<std::size_t>(s.screen().cols()), ' ')) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindow,
                         testing::Values(Window{60, 20}, Window{COLS - 1, ROWS}, Window{COLS, ROWS - 1}, Window{COLS - 1, 60},
                                         Window{200, ROWS - 1},
                                         Window{30, 10}, Window{16, 6}, Window{44, 1}),
                         window_param_name);

TEST(SmallWindowSignals, CtrlCStillEndsBySigint) {
    PtySession s(PROGRAM, 60, 20);
    ASSERT_TRUE(s.settle());
    s.type(CTRL_C);
    EXPECT_EQ(how(s.wait_status()), killed_by(SIGINT));
    s.drain();
    EXPECT_EQ(s.modes_difference(), "");
}

// A window resized under the reader, step by step: after each step (a new
// size, a key, or both) the window shows the page at `top`, or the notice.
struct ResizeStep {
    Window window;    // {0, 0}: the size stays
    std::string key;  // "": none
    int top;          // 0: the notice
};
struct ResizeScript {
    const char* name;
    Window start;
    std::vector<ResizeStep> steps;
};
void PrintTo(const ResizeScript& r, std::ostream* os) { *os << r.name; }

class Resize : public testing::TestWithParam<ResizeScript> {};

TEST_P(Resize, EachStepShowsWhatTheWindowHasRoomFor) {
    const ResizeScript& script = GetParam();
    PtySession s(PROGRAM, script.start.cols, script.start.rows);
    Window now = script.start;
    for (const ResizeStep& step : script.steps) {
        if (step.window.cols > 0) now = step.window;
        SCOPED_TRACE(window_name(now.cols, now.rows) + (step.key.empty() ? "" : ", after a key"));
        if (step.window.cols > 0) s.resize(now.cols, now.rows);
        if (!step.key.empty()) s.type(step.key);
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(step.top > 0 ? page_difference(s, step.top) : notice_difference(s), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Resize,
    testing::Values(ResizeScript{"GrowingKeepsTheFrameAndLeavesTheNewCellsBlank",
                                 {COLS, ROWS},
                                 {{{}, PGDN, 1 + PAGE},
                                  {{100, 30}, "", 1 + PAGE},
                                  {{}, DOWN, 2 + PAGE},
                                  {{COLS, ROWS}, "", 2 + PAGE}}},
                    ResizeScript{"ShrinkingShowsTheNoticeAndGrowingBackRedrawsTheWholeFrame",
                                 {COLS, ROWS},
                                 {{{}, PGDN, 1 + PAGE},
                                  {{60, 20}, "", 0},
                                  {{70, 22}, "", 0},
                                  {{COLS, ROWS - 1}, "", 0},
                                  {{COLS, ROWS}, "", 1 + PAGE},
                                  {{}, DOWN, 2 + PAGE},
                                  {{100, 30}, "", 2 + PAGE}}},
                    ResizeScript{"StartingSmallThenGrowingDrawsTheFirstPage", {60, 20}, {{{}, "", 0}, {{COLS, ROWS}, "", 1}}}),
    CaseName());

// A resize and one back soon after can reach the reader as one SIGWINCH
// that finds the size unchanged, while the emulator has dropped the cells
// the shrink cut off: the reader draws the whole frame again all the same.
TEST(ResizeAndBack, ASigwinchThatFindsTheSizeUnchangedRedrawsTheWholeFrame) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    // The emulators' side of the shrink and the growth.
    s.screen().resize(60, 20);
    s.xterm().resize(60, 20);
    s.screen().resize(COLS, ROWS);
    s.xterm().resize(COLS, ROWS);
    ASSERT_NE(page_difference(s, 1 + PAGE), "") << "the shrink dropped no cells";
    s.send_signal(SIGWINCH);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s, 1 + PAGE), "");
}

// ---------------------------------------------------------------------------
// Ways out

struct ExitPath {
    std::string name;
    std::function<void(PtySession&)> act;
    int signal;  // 0: leaves with status 0 after the final clear
    std::vector<std::string> environment = {};
};
void PrintTo(const ExitPath& p, std::ostream* os) { *os << p.name; }

// Each signal sent from elsewhere, as kill does.
std::vector<ExitPath> sent(const std::vector<int>& signals, const std::vector<std::string>& environment = {}) {
    std::vector<ExitPath> paths;
    for (int sig : signals) {
        std::string name;
        for (char c : signal_name(sig))
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        paths.push_back({"SIG" + name, [sig](PtySession& s) { s.send_signal(sig); }, sig, environment});
    }
    return paths;
}

class Exit : public testing::TestWithParam<ExitPath> {};

TEST_P(Exit, RestoresTheTerminalAndEndsAsItShould) {
    const ExitPath& path = GetParam();
    PtySession s(PROGRAM, COLS, ROWS, Start{.environment = path.environment});
    ASSERT_TRUE(s.press(PGDN));
    ASSERT_EQ(page_difference(s, 1 + PAGE), "");
    path.act(s);
    EXPECT_EQ(how(s.wait_status()), path.signal ? killed_by(path.signal) : "exit 0");
    ASSERT_TRUE(s.ended());
    s.drain();
    EXPECT_EQ(s.modes_difference(), "");
    EXPECT_FALSE(s.terminal_nonblocking()) << "the terminal left non-blocking for the shell";
    if (path.signal == 0) {
        EXPECT_EQ(final_clear_difference(s), "");
    } else {
        EXPECT_TRUE(shows_document_rows(s.screen(), 1 + PAGE)) << "the page should be left on screen:" << dump(s.screen());
    }
    EXPECT_EQ(restored_difference(s), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, Exit,
                         testing::Values(ExitPath{"Esc", [](PtySession& s) { s.type(ESC); }, 0},
                                         ExitPath{"CtrlC", [](PtySession& s) { s.type(CTRL_C); }, SIGINT},
                                         ExitPath{"CtrlBackslash", [](PtySession& s) { s.type(CTRL_BACKSLASH); }, SIGQUIT}),
                         CaseName());

// Every catchable signal whose default action ends the process, acted on
// in the reader's wait loop.
INSTANTIATE_TEST_SUITE_P(Signals, Exit,
                         testing::ValuesIn(sent({SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                                 SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN,
                                                 SIGRTMIN + 1, SIGRTMAX})),
                         CaseName());

// The signals of a crash, after which the reader's loop may never run: the
// terminal is handed back from the handler.
INSTANTIATE_TEST_SUITE_P(CrashSignals, Exit,
                         testing::ValuesIn(sent({SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS},
                                                {without_sanitizer_handlers()})),
                         CaseName());

// The signals the manual page says cannot be caught: the numbers in the
// paragraph of its SIGNALS section that says so.
std::set<int> signals_the_page_says_cannot_be_caught() {
    std::ifstream in(QDOC_MAN_PAGE);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    const std::size_t section = text.find(".SH SIGNALS");
    std::set<int> numbers;
    if (section == std::string::npos) return numbers;
    text = text.substr(section, text.find("\n.SH ", section + 1) - section);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find("\n.PP", start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        if (paragraph.find("cannot be caught") != std::string::npos) {
            for (std::size_t i = 0; i < paragraph.size();) {
                if (!std::isdigit(static_cast<unsigned char>(paragraph[i]))) {
                    ++i;
                    continue;
                }
                std::size_t used = 0;
                numbers.insert(std::stoi(paragraph.substr(i), &used));
                i += used;
            }
        }
        start = end + 1;
    }
    return numbers;
}

class SignalByNumber : public testing::TestWithParam<int> {};

// Each signal from 32 up, which end the program by default: the
// terminal is restored as the manual page promises, except for those the
// page says cannot be caught, and those really are not.
TEST_P(SignalByNumber, EndsTheReaderAsTheManualPageSays) {
    const int sig = GetParam();
    const bool uncatchable = signals_the_page_says_cannot_be_caught().count(sig) > 0;
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    s.send_signal(sig);
    EXPECT_EQ(how(s.wait_status()), killed_by(sig));
    s.drain();
    if (uncatchable) {
        EXPECT_NE(s.modes_difference(), "") << "the page says it cannot be caught, but the terminal was restored";
    } else {
        EXPECT_EQ(s.modes_difference(), "");
        EXPECT_EQ(restored_difference(s), "");
    }
}

INSTANTIATE_TEST_SUITE_P(From32, SignalByNumber, testing::Range(32, SIGRTMAX + 1),
                         [](const testing::TestParamInfo<int>& info) { return "Signal" + std::to_string(info.param); });

TEST(ExitOnHangUp, ClosingTheTerminalEndsWithStatusZero) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    s.hang_up();
    EXPECT_EQ(how(s.wait_status(PROMPTLY)), "exit 0");
}

TEST(PipedInput, KeysFromAPipeMoveAndItsEndLeavesAsAfterEsc) {
    PtySession s(PROGRAM, COLS, ROWS, Input::Pipe);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s, 1), "");
    ASSERT_TRUE(s.press(PGDN));
    EXPECT_EQ(page_difference(s, 1 + PAGE), "");
    s.close_input();
    EXPECT_EQ(how(s.wait_status(PROMPTLY)), "exit 0");
    s.drain();
    EXPECT_EQ(final_clear_difference(s), "");
    EXPECT_EQ(s.modes_difference(), "");
    EXPECT_EQ(restored_difference(s), "");
}

struct PipedCase {
    const char* name;
    std::string input;
    bool settle_first;  // the pipe closed only once the program waits for more
    int top;            // then the page to be shown before the final clear
};
void PrintTo(const PipedCase& c, std::ostream* os) { *os << c.name; }

class PipedToFile : public testing::TestWithParam<PipedCase> {};

// As in printf '\e[6~' | quillabentrox-doc > out: the bytes work as on an
// screen of the frame's size, and the end of the input is the way out.
TEST_P(PipedToFile, EndOfInputLeavesPromptlyWithStatusZero) {
    const PipedCase& c = GetParam();
    const PipedRun run = run_piped(PROGRAM, c.input, c.settle_first, PROMPTLY);
    EXPECT_EQ(how(run.status), "exit 0");
    VtermScreen t(COLS, ROWS);
    bool seen = !c.settle_first;
    for (char byte : run.output) {
        t.feed(std::string_view(&byte, 1));
        if (!seen && t.cursor_col() == 1 && t.cursor_row() == KEY_HELP_ROW) seen = page_difference(t, c.top).empty();
    }
    EXPECT_TRUE(seen) << "top row " << c.top << " never shown";
    EXPECT_EQ(final_clear_difference(t), "");
    test_support::XtermScreen x(COLS, ROWS);
    x.feed(run.output);
    EXPECT_EQ(final_clear_difference(x), "") << "in xterm.js";
}

INSTANTIATE_TEST_SUITE_P(Inputs, PipedToFile,
                         testing::Values(PipedCase{"Empty", "", false, 0}, PipedCase{"PgDn", PGDN, false, 0},
                                         PipedCase{"PgDnEsc", PGDN + ESC, false, 0},
                                         PipedCase{"ManyKeys", repeat(DOWN + PGDN + "x" + UP, 3000), false, 0},
                                         PipedCase{"IgnoredKeyThenEnd", "x", true, 1},
                                         PipedCase{"PgDnThenEnd", PGDN, true, 1 + PAGE},
                                         PipedCase{"PgDnDownThenEnd", PGDN + DOWN, true, 2 + PAGE}),
                         CaseName());

// ---------------------------------------------------------------------------
// Job control

struct StopCase {
    const char* name;
    std::function<void(PtySession&)> stop;
    int signal;  // the stop as the shell sees it
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class Stop : public testing::TestWithParam<StopCase> {};

// Ctrl-Z, and the stops that kill can send: each hands the terminal back
// before stopping, by that same signal.
TEST_P(Stop, RestoresTheTerminalAndFgRedrawsTheSameScreen) {
    const StopCase& c = GetParam();
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    int top = 1 + PAGE;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("suspension " + std::to_string(round));
        c.stop(s);
        ASSERT_EQ(how(s.wait_status()), stopped_by(c.signal));
        s.drain();
        EXPECT_EQ(s.modes_difference(), "") << "while stopped";
        EXPECT_EQ(restored_difference(s), "") << "while stopped";
        const char* shell = "\r\n[1]+  Stopped                 quillabentrox-doc\r\n$ fg\r\nquillabentrox-doc\r\n";
        s.screen().feed(shell);  // what the shell writes meanwhile, in both emulators
        s.xterm().feed(shell);
        s.foreground();
        ASSERT_EQ(how(s.wait_status()), "continued");
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(page_difference(s, top), "") << "after fg";
        const termios t = s.current_termios();
        EXPECT_FALSE(t.c_lflag & (ECHO | ICANON)) << "not raw again after fg";
        ASSERT_TRUE(s.press(DOWN));
        EXPECT_EQ(page_difference(s, ++top), "");
    }
    EXPECT_EQ(s.esc_difference(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, Stop,
                         testing::Values(StopCase{"CtrlZ", [](PtySession& s) { s.type(CTRL_Z); }, SIGTSTP},
                                         StopCase{"SIGTSTP", [](PtySession& s) { s.send_signal(SIGTSTP); }, SIGTSTP},
                                         StopCase{"SIGTTIN", [](PtySession& s) { s.send_signal(SIGTTIN); }, SIGTTIN},
                                         StopCase{"SIGTTOU", [](PtySession& s) { s.send_signal(SIGTTOU); }, SIGTTOU}),
                         CaseName());

// While stopped the job gets no SIGWINCH (the shell's group has the
// terminal): after fg the reader has to look at the size afresh.
TEST(Suspend, AWindowResizedWhileStoppedIsSeenAfterFg) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    for (const Window& w : {Window{100, 30}, Window{60, 20}, Window{COLS, ROWS}}) {
        SCOPED_TRACE("resized to " + window_name(w.cols, w.rows) + " while stopped");
        s.type(CTRL_Z);
        ASSERT_EQ(how(s.wait_status()), stopped_by(SIGTSTP));
        s.drain();
        s.resize(w.cols, w.rows);
        s.foreground();
        ASSERT_EQ(how(s.wait_status()), "continued");
        ASSERT_TRUE(s.settle());
        if (w.cols >= COLS && w.rows >= ROWS) {
            EXPECT_EQ(page_difference(s, 1 + PAGE), "");
        } else {
            EXPECT_EQ(notice_difference(s), "");
        }
    }
}

// ---------------------------------------------------------------------------
// Waiting

struct IdleCase {
    const char* name;
    Window window;
    Input input;
};
void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class Idle : public testing::TestWithParam<IdleCase> {};

// Over a second with nothing happening the reader neither runs nor wakes.
TEST_P(Idle, WaitingUsesNoCpu) {
    const IdleCase& c = GetParam();
    PtySession s(PROGRAM, c.window.cols, c.window.rows, c.input);
    ASSERT_TRUE(s.settle());
    const long ticks = s.cpu_ticks(), sleeps = s.sleeps();
    ASSERT_GE(ticks, 0);
    s.observe(milliseconds(1000));
    EXPECT_LE(s.cpu_ticks() - ticks, 2) << "clock ticks of CPU used while idle";
    if (sleeps >= 0) {
        EXPECT_LE(s.sleeps() - sleeps, 2) << "times woken up while idle";
    }
    EXPECT_TRUE(s.waiting_for_input());
}

INSTANTIATE_TEST_SUITE_P(States, Idle,
                         testing::Values(IdleCase{"Frame", {COLS, ROWS}, Input::Terminal},
                                         IdleCase{"Notice", {60, 20}, Input::Terminal},
                                         IdleCase{"PipedInput", {COLS, ROWS}, Input::Pipe}),
                         CaseName());

}  // namespace
