// The real program given arguments, with a terminal for its input and its
// output on that terminal or piped: what it writes where, how it exits, and
// that the terminal's modes and screen are left alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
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

Ran run(const std::vector<std::string>& args, Output output) {
    const bool piped = output == Output::Piped;
    pty_test::PtySession s(pty_test::PROGRAM, console::SCREEN_COLS, console::SCREEN_ROWS,
                           pty_test::Start{.error_pipe = piped, .output_pipe = piped, .arguments = args});
    Ran r;
    if (piped) {
        r.out = s.piped_text(STDOUT_FILENO);
        r.err = s.piped_text(STDERR_FILENO);
    }
    // A program that takes over the terminal instead of leaving is killed
    // at the deadline, when the session goes.
    const std::optional<int> status = s.wait_status();
    s.drain();
    if (status && WIFEXITED(*status)) r.status = WEXITSTATUS(*status);
    r.terminal = s.output();
    r.modes = s.modes_difference();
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
        pty_test::PtySession s(pty_test::PROGRAM, console::SCREEN_COLS, console::SCREEN_ROWS, pty_test::Start{.arguments = args});
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.esc_difference(), "");
        EXPECT_NE(s.output().find('\x1b'), std::string::npos);
    }
}

}  // namespace
