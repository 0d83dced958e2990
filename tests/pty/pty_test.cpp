// The real reader in real pseudo-terminals, its output read back through an
// independent emulator (libvterm) and compared with manual.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "tests/pty/pty_session.h"
#include "tests/support/manual_rows.h"
#include "tests/support/vterm_screen.h"

namespace {

using namespace pty_test;
using test_support::manual_rows;
using test_support::VtermScreen;

const std::string PROGRAM = QDOC_PROGRAM;

const std::string UP = "\x1b[A", DOWN = "\x1b[B", PGUP = "\x1b[5~", PGDN = "\x1b[6~";
const std::string HOME = "\x1b[H", END = "\x1b[F", ESC = "\x1b";
const std::string CTRL_C = "\x03", CTRL_BACKSLASH = "\x1c", CTRL_Z = "\x1a";

constexpr int BLACK = 0, LIGHT_GRAY = 7, DEFAULT = console::DEFAULT_COLOUR, ANY = -1;
constexpr int PAGE = 23;  // document rows on screen

// Bound on leaving once the input has ended or the terminal hung up.
constexpr milliseconds PROMPTLY{2000};

const std::string TITLE = std::string(24, ' ') + "Quillabentrox V3.6 Documentation" + std::string(23, ' ');
const std::string KEY_BAR = "    Press Up, Down, PageUp, PageDown, Home, or End to move, or Esc to exit!    ";

// The last top row: the manual's last row at the bottom of the page.
int last_top() { return static_cast<int>(manual_rows().size()) - 1 - (PAGE - 1); }

std::string repeat(const std::string& key, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += key;
    return s;
}

std::string killed_by(int sig) { return how(W_EXITCODE(0, sig)); }
std::string stopped_by(int sig) { return how(W_STOPCODE(sig)); }

// Empty when the cell shows ch in the colours given (ANY: not looked at).
std::string cell_difference(const VtermScreen& t, int col, int row, char ch, int fg, int bg) {
    const test_support::TermCell c = t.cell(col, row);
    if (c.ch == static_cast<unsigned char>(ch) && (fg == ANY || c.fg == fg) && (bg == ANY || c.bg == bg)) return "";
    std::ostringstream why;
    why << "cell (" << col << "," << row << ") shows '" << static_cast<char>(c.ch < 128 ? c.ch : '?') << "' fg "
        << int(c.fg) << " bg " << int(c.bg) << ", wanted '" << ch << "' fg " << fg << " bg " << bg << dump(t);
    return why.str();
}

std::string run_difference(const VtermScreen& t, int row, int col, const std::string& text, int fg, int bg) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::string d = cell_difference(t, col + static_cast<int>(i), row, text[i], fg, bg); !d.empty()) return d;
    return "";
}

// Every cell right of column 80 or below row 25 blank in default colours.
std::string outside_difference(const VtermScreen& t) {
    for (int r = 1; r <= t.rows(); ++r)
        for (int c = 1; c <= t.cols(); ++c)
            if (c > console::SCREEN_COLS || r > console::SCREEN_ROWS)
                if (std::string d = cell_difference(t, c, r, ' ', DEFAULT, DEFAULT); !d.empty()) return "outside the frame: " + d;
    return "";
}

std::string cursor_difference(const VtermScreen& t, int col, int row) {
    if (t.cursor_col() == col && t.cursor_row() == row) return "";
    return "cursor at (" + std::to_string(t.cursor_col()) + "," + std::to_string(t.cursor_row()) + "), wanted (" +
           std::to_string(col) + "," + std::to_string(row) + ")";
}

// Manual row n as shown from column 4 to column 80.
std::string document_text(int n) {
    std::string s = manual_rows().at(static_cast<std::size_t>(n));
    s.resize(77, ' ');
    return s;
}

// Empty when the terminal shows the reader's frame with document row top
// on screen row 2, the rest of the window blank, and the cursor parked.
std::string page_difference(const VtermScreen& t, int top) {
    if (std::string d = run_difference(t, 1, 1, TITLE, BLACK, LIGHT_GRAY); !d.empty()) return "title: " + d;
    if (std::string d = run_difference(t, 25, 1, KEY_BAR, BLACK, LIGHT_GRAY); !d.empty()) return "key bar: " + d;
    for (int row : {1, 25})
        if (std::string d = cell_difference(t, 80, row, ' ', DEFAULT, DEFAULT); !d.empty()) return "bar's column 80: " + d;
    for (int row = 2; row <= 24; ++row) {
        const int doc = top + row - 2;
        if (std::string d = run_difference(t, row, 1, "   ", ANY, ANY); !d.empty()) return "margin: " + d;
        if (std::string d = run_difference(t, row, 4, document_text(doc), LIGHT_GRAY, BLACK); !d.empty())
            return "document row " + std::to_string(doc) + ": " + d;
    }
    if (std::string d = outside_difference(t); !d.empty()) return d;
    return cursor_difference(t, 1, 25);
}

// The screen Esc leaves: the frame blank in light gray on black, cursor home.
std::string final_clear_difference(const VtermScreen& t) {
    for (int row = 1; row <= 25; ++row)
        if (std::string d = run_difference(t, row, 1, std::string(80, ' '), LIGHT_GRAY, BLACK); !d.empty()) return d;
    if (std::string d = outside_difference(t); !d.empty()) return d;
    return cursor_difference(t, 1, 1);
}

// Whether document rows top..top+22 are still on screen, one under the
// other from column 4, wherever the rows ended up.
bool shows_document_rows(const VtermScreen& t, int top) {
    for (int first = 1; first + PAGE - 1 <= t.rows(); ++first) {
        bool all = true;
        for (int i = 0; i < PAGE && all; ++i)
            all = t.row_text(first + i).substr(3, 77) == document_text(top + i);
        if (all) return true;
    }
    return false;
}

// The terminal as the shell finds it afterwards: plain colours, autowrap
// on, scrolling over the whole window. Probes by writing, as a shell would.
std::string restored_difference(VtermScreen& t) {
    std::string why;
    t.feed("\x1b[12;40HZ");
    if (std::string d = cell_difference(t, 40, 12, 'Z', DEFAULT, DEFAULT); !d.empty()) why += "colours left set: " + d + "\n";
    t.feed("\x1b[5;" + std::to_string(t.cols()) + "Hab");
    if (t.cell(1, 6).ch != 'b') why += "autowrap left off\n";
    t.feed("\x1b[1;1HTOPMARK\x1b[" + std::to_string(t.rows()) + ";1H\n");
    if (t.row_text(1).rfind("TOPMARK", 0) == 0) why += "a line feed on the last row scrolls no whole window: scroll region left set\n";
    return why;
}

// Empty when the window shows the notice alone: its lines (as many as fit,
// each cut to the width) one under the other, each centred across the
// width and the pair centred down the height (to within a cell).
std::string notice_difference(const VtermScreen& t) {
    const int cols = t.cols(), rows = t.rows();
    std::vector<std::string> lines = {"The manual needs a window of at least 80x25.",
                                      "This window is " + std::to_string(cols) + "x" + std::to_string(rows) + "."};
    lines.resize(std::min<std::size_t>(lines.size(), static_cast<std::size_t>(rows)));
    for (std::string& line : lines) line = line.substr(0, static_cast<std::size_t>(cols));
    const std::string blank(static_cast<std::size_t>(cols), ' ');
    int first = 1;
    while (first <= rows && t.row_text(first) == blank) ++first;
    if (first > rows) return "no notice on screen" + dump(t);
    const int n = static_cast<int>(lines.size());
    const int above = first - 1, below = rows - (first - 1 + n);
    if (below < 0 || std::abs(above - below) > 1)
        return "notice not centred down the window: " + std::to_string(above) + " rows above, " + std::to_string(below) +
               " below" + dump(t);
    for (int r = 1; r <= rows; ++r) {
        const int i = r - first;
        if (i < 0 || i >= n) {
            if (t.row_text(r) != blank) return "row " + std::to_string(r) + " should be blank" + dump(t);
            continue;
        }
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const std::string shown = t.row_text(r);
        const std::size_t left = shown.find_first_not_of(' ');
        const int right = cols - static_cast<int>(left) - static_cast<int>(line.size());
        if (shown.compare(left, line.size(), line) != 0 || right < 0 ||
            shown.find_first_not_of(' ', left + line.size()) != std::string::npos)
            return "row " + std::to_string(r) + " should show \"" + line + "\" alone" + dump(t);
        if (std::abs(static_cast<int>(left) - right) > 1)
            return "\"" + line + "\" not centred: " + std::to_string(left) + " columns left, " + std::to_string(right) +
                   " right" + dump(t);
    }
    return "";
}

std::string window_name(int cols, int rows) { return std::to_string(cols) + "x" + std::to_string(rows); }

// ---------------------------------------------------------------------------
// Start

TEST(Start, ShowsTheFirstPageBetweenTheBarsWithTheCursorParked) {
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s.screen(), 1), "");
}

TEST(Start, TakesTheTerminalRawButKeepsSignalKeys) {
    PtySession s(PROGRAM, 80, 25);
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
    const int last = last_top();
    struct Step {
        const char* name;
        std::string key;
        int top;
    };
    const std::vector<Step> steps = {
        {"PgDn", PGDN, 24},
        {"PgDn", PGDN, 47},
        {"Down", DOWN, 48},
        {"Up", UP, 47},
        {"PgUp", PGUP, 24},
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
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(page_difference(s.screen(), 1), "");
    int top = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + ", from top row " + std::to_string(top));
        const std::optional<std::string> out = s.press(step.key);
        ASSERT_TRUE(out) << "the program did not settle";
        EXPECT_EQ(page_difference(s.screen(), step.top), "");
        if (step.top == top) {
            EXPECT_EQ(out->size(), 0u) << "a move that changes nothing must write nothing";
        }
        top = step.top;
    }
}

TEST(Paging, KeysTypedAtOnceAreEachTaken) {
    const int last = last_top();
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
    PtySession s(PROGRAM, 80, 25);
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.name);
        ASSERT_TRUE(s.press(burst.keys)) << "the program did not settle";
        EXPECT_EQ(page_difference(s.screen(), burst.top), "");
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
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));  // mid-manual, so a key taken as any move would show
    ASSERT_EQ(page_difference(s.screen(), 24), "");
    for (const Key& key : keys) {
        const std::optional<std::string> out = s.press(key.bytes);
        ASSERT_TRUE(out) << key.name << ": the program did not settle";
        EXPECT_EQ(out->size(), 0u) << key.name << " wrote bytes: the key is to be ignored";
    }
    EXPECT_EQ(page_difference(s.screen(), 24), "");
    // Ctrl-S came last: with flow control off it stopped no output.
    ASSERT_TRUE(s.press(PGDN));
    EXPECT_EQ(page_difference(s.screen(), 47), "");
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
    const int last = last_top();
    PtySession s(PROGRAM, GetParam().cols, GetParam().rows);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s.screen(), 1), "");
    const std::pair<std::string, int> moves[] = {{DOWN, 2}, {PGDN, 25}, {UP, 24}, {END, last}, {UP, last - 1}, {HOME, 1}};
    for (const auto& [key, top] : moves) {
        SCOPED_TRACE("to top row " + std::to_string(top));
        ASSERT_TRUE(s.press(key));
        EXPECT_EQ(page_difference(s.screen(), top), "");
    }
    s.type(ESC);
    EXPECT_EQ(how(s.wait_status()), "exit 0");
    s.drain();
    EXPECT_EQ(final_clear_difference(s.screen()), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeWindow,
                         testing::Values(Window{80, 25}, Window{81, 25}, Window{80, 26}, Window{100, 30}, Window{132, 50}),
                         window_param_name);

class SmallWindow : public testing::TestWithParam<Window> {};

TEST_P(SmallWindow, ShowsTheCentredNoticeAndEscStillLeaves) {
    PtySession s(PROGRAM, GetParam().cols, GetParam().rows);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(notice_difference(s.screen()), "");
    s.type(ESC);
    EXPECT_EQ(how(s.wait_status()), "exit 0");
    s.drain();
    EXPECT_EQ(termios_difference(s.initial_termios(), s.current_termios()), "");
    for (int r = 1; r <= s.screen().rows(); ++r)
        EXPECT_EQ(s.screen().row_text(r), std::string(static_cast<std::size_t>(s.screen().cols()), ' ')) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindow,
                         testing::Values(Window{60, 20}, Window{79, 25}, Window{80, 24}, Window{79, 60}, Window{200, 24},
                                         Window{30, 10}, Window{16, 6}, Window{44, 1}),
                         window_param_name);

TEST(SmallWindowSignals, CtrlCStillEndsBySigint) {
    PtySession s(PROGRAM, 60, 20);
    ASSERT_TRUE(s.settle());
    s.type(CTRL_C);
    EXPECT_EQ(how(s.wait_status()), killed_by(SIGINT));
    s.drain();
    EXPECT_EQ(termios_difference(s.initial_termios(), s.current_termios()), "");
}

TEST(Resize, GrowingKeepsTheFrameAndLeavesTheNewCellsBlank) {
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));
    s.resize(100, 30);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s.screen(), 24), "");
    ASSERT_TRUE(s.press(DOWN));
    EXPECT_EQ(page_difference(s.screen(), 25), "");
    s.resize(80, 25);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s.screen(), 25), "");
}

TEST(Resize, ShrinkingShowsTheNoticeAndGrowingBackRedrawsTheWholeFrame) {
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));
    for (const Window& small : {Window{60, 20}, Window{70, 22}, Window{80, 24}}) {
        SCOPED_TRACE(window_name(small.cols, small.rows));
        s.resize(small.cols, small.rows);
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(notice_difference(s.screen()), "");
    }
    s.resize(80, 25);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s.screen(), 24), "");
    ASSERT_TRUE(s.press(DOWN));
    EXPECT_EQ(page_difference(s.screen(), 25), "");
    s.resize(100, 30);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s.screen(), 25), "");
}

TEST(Resize, StartingSmallThenGrowingDrawsTheFirstPage) {
    PtySession s(PROGRAM, 60, 20);
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(notice_difference(s.screen()), "");
    s.resize(80, 25);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s.screen(), 1), "");
}

// ---------------------------------------------------------------------------
// Ways out

struct ExitPath {
    const char* name;
    std::function<void(PtySession&)> act;
    int signal;  // 0: leaves with status 0 after the final clear
};
std::string exit_param_name(const testing::TestParamInfo<ExitPath>& info) { return info.param.name; }
void PrintTo(const ExitPath& p, std::ostream* os) { *os << p.name; }

class Exit : public testing::TestWithParam<ExitPath> {};

TEST_P(Exit, RestoresTheTerminalAndEndsAsItShould) {
    const ExitPath& path = GetParam();
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));
    ASSERT_EQ(page_difference(s.screen(), 24), "");
    path.act(s);
    EXPECT_EQ(how(s.wait_status()), path.signal ? killed_by(path.signal) : "exit 0");
    ASSERT_TRUE(s.ended());
    s.drain();
    EXPECT_EQ(termios_difference(s.initial_termios(), s.current_termios()), "");
    if (path.signal == 0) {
        EXPECT_EQ(final_clear_difference(s.screen()), "");
    } else {
        EXPECT_TRUE(shows_document_rows(s.screen(), 24)) << "the page should be left on screen:" << dump(s.screen());
    }
    EXPECT_EQ(restored_difference(s.screen()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Exit,
    testing::Values(ExitPath{"Esc", [](PtySession& s) { s.type(ESC); }, 0},
                    ExitPath{"CtrlC", [](PtySession& s) { s.type(CTRL_C); }, SIGINT},
                    ExitPath{"CtrlBackslash", [](PtySession& s) { s.type(CTRL_BACKSLASH); }, SIGQUIT},
                    ExitPath{"Sigterm", [](PtySession& s) { s.send_signal(SIGTERM); }, SIGTERM},
                    ExitPath{"Sighup", [](PtySession& s) { s.send_signal(SIGHUP); }, SIGHUP}),
    exit_param_name);

TEST(ExitOnHangUp, ClosingTheTerminalEndsWithStatusZero) {
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));
    s.hang_up();
    EXPECT_EQ(how(s.wait_status(PROMPTLY)), "exit 0");
}

TEST(PipedInput, KeysFromAPipeMoveAndItsEndLeavesAsAfterEsc) {
    PtySession s(PROGRAM, 80, 25, Input::Pipe);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(page_difference(s.screen(), 1), "");
    ASSERT_TRUE(s.press(PGDN));
    EXPECT_EQ(page_difference(s.screen(), 24), "");
    s.close_input();
    EXPECT_EQ(how(s.wait_status(PROMPTLY)), "exit 0");
    s.drain();
    EXPECT_EQ(final_clear_difference(s.screen()), "");
    EXPECT_EQ(termios_difference(s.initial_termios(), s.current_termios()), "");
    EXPECT_EQ(restored_difference(s.screen()), "");
}

struct PipedCase {
    const char* name;
    std::string input;
    bool settle_first;  // the pipe closed only once the program waits for more
    int top;            // then the page to be shown before the final clear
};
std::string piped_param_name(const testing::TestParamInfo<PipedCase>& info) { return info.param.name; }
void PrintTo(const PipedCase& c, std::ostream* os) { *os << c.name; }

class PipedToFile : public testing::TestWithParam<PipedCase> {};

// As in printf '\e[6~' | quillabentrox-doc > out: the bytes work as on an
// 80x25 screen, and the end of the input is the way out.
TEST_P(PipedToFile, EndOfInputLeavesPromptlyWithStatusZero) {
    const PipedCase& c = GetParam();
    const PipedRun run = run_piped(PROGRAM, c.input, c.settle_first, PROMPTLY);
    EXPECT_EQ(how(run.status), "exit 0");
    VtermScreen t(80, 25);
    bool seen = !c.settle_first;
    for (char byte : run.output) {
        t.feed(std::string_view(&byte, 1));
        if (!seen && t.cursor_col() == 1 && t.cursor_row() == 25) seen = page_difference(t, c.top).empty();
    }
    EXPECT_TRUE(seen) << "top row " << c.top << " never shown";
    EXPECT_EQ(final_clear_difference(t), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, PipedToFile,
                         testing::Values(PipedCase{"Empty", "", false, 0}, PipedCase{"PgDn", PGDN, false, 0},
                                         PipedCase{"PgDnEsc", PGDN + ESC, false, 0},
                                         PipedCase{"ManyKeys", repeat(DOWN + PGDN + "x" + UP, 3000), false, 0},
                                         PipedCase{"IgnoredKeyThenEnd", "x", true, 1},
                                         PipedCase{"PgDnThenEnd", PGDN, true, 24},
                                         PipedCase{"PgDnDownThenEnd", PGDN + DOWN, true, 25}),
                         piped_param_name);

// ---------------------------------------------------------------------------
// Job control

TEST(Suspend, CtrlZStopsWithTheTerminalRestoredAndFgRedrawsTheSameScreen) {
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));
    int top = 24;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("suspension " + std::to_string(round));
        s.type(CTRL_Z);
        ASSERT_EQ(how(s.wait_status()), stopped_by(SIGTSTP));
        s.drain();
        EXPECT_EQ(termios_difference(s.initial_termios(), s.current_termios()), "") << "while stopped";
        EXPECT_EQ(restored_difference(s.screen()), "") << "while stopped";
        s.screen().feed("\r\n[1]+  Stopped                 quillabentrox-doc\r\n$ fg\r\nquillabentrox-doc\r\n");
        s.foreground();
        ASSERT_EQ(how(s.wait_status()), "continued");
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(page_difference(s.screen(), top), "") << "after fg";
        const termios t = s.current_termios();
        EXPECT_FALSE(t.c_lflag & (ECHO | ICANON)) << "not raw again after fg";
        ASSERT_TRUE(s.press(DOWN));
        EXPECT_EQ(page_difference(s.screen(), ++top), "");
    }
    s.type(ESC);
    EXPECT_EQ(how(s.wait_status()), "exit 0");
    s.drain();
    EXPECT_EQ(termios_difference(s.initial_termios(), s.current_termios()), "");
}

// While stopped the job gets no SIGWINCH (the shell's group has the
// terminal): after fg the reader has to look at the size afresh.
TEST(Suspend, AWindowResizedWhileStoppedIsSeenAfterFg) {
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.press(PGDN));
    for (const Window& w : {Window{100, 30}, Window{60, 20}, Window{80, 25}}) {
        SCOPED_TRACE("resized to " + window_name(w.cols, w.rows) + " while stopped");
        s.type(CTRL_Z);
        ASSERT_EQ(how(s.wait_status()), stopped_by(SIGTSTP));
        s.drain();
        s.resize(w.cols, w.rows);
        s.foreground();
        ASSERT_EQ(how(s.wait_status()), "continued");
        ASSERT_TRUE(s.settle());
        if (w.cols >= 80 && w.rows >= 25) {
            EXPECT_EQ(page_difference(s.screen(), 24), "");
        } else {
            EXPECT_EQ(notice_difference(s.screen()), "");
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
std::string idle_param_name(const testing::TestParamInfo<IdleCase>& info) { return info.param.name; }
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
                         testing::Values(IdleCase{"Frame", {80, 25}, Input::Terminal},
                                         IdleCase{"Notice", {60, 20}, Input::Terminal},
                                         IdleCase{"PipedInput", {80, 25}, Input::Pipe}),
                         idle_param_name);

}  // namespace
