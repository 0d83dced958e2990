// Keys typed behind the one that ends the reader stay in the terminal's
// input queue for the shell, as after less: the reader reads no further
// than the keys it takes, hands the terminal back without a flush, and the
// next program reads Enter as a line's end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"

namespace {

using namespace pty_test;

// What the next reader of the terminal gets: the shell's read.
std::string next_read(PtySession& s) { return read_from(s.shared_terminal(), "", milliseconds(200), DEADLINE); }

TEST(TypedAhead, KeysTypedBehindEscAreLeftForTheShell) {
    struct Case {
        const char* name;
        std::string typed;  // in one write
        std::string left;   // Enter a line's end, as the terminal's modes make it
    };
    // The reader takes the code waiting right behind Esc with it (as on
    // DOS, where that is how a two-code key is read), and no more: a key
    // that gives no code ends the look for one, and it alone goes with the
    // Esc (it cannot be put back).
    const Case cases[] = {
        {"a command", ESC_KEY + "xls\r", "ls\n"},
        {"behind a key of several bytes", ESC_KEY + DOWN + "ls -l\r", "ls -l\n"},
        {"behind a second Esc", ESC_KEY + ESC_KEY + "fg\r", "fg\n"},
        {"behind a character DOS has no code for", ESC_KEY + "\xe4\xb8\xad" "echo\r", "echo\n"},
        {"behind two of them", ESC_KEY + "\xe2\x82\xac\xe2\x82\xac" "echo\r", "\xe2\x82\xac" "echo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(PROGRAM, COLS, ROWS);
        ASSERT_TRUE(s.press(PGDN));
        s.type(c.typed);
        EXPECT_EQ(how(s.wait_status()), "exit 0");
        s.drain();
        EXPECT_EQ(s.modes_difference(), "");
        EXPECT_EQ(s.input_queued(), c.left.size());
        EXPECT_EQ(next_read(s), c.left);
    }
}

// A signal that ends the reader leaves what was typed and not yet read.
TEST(TypedAhead, KeysTypedBeforeAnEndingSignalAreLeftForTheShell) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));
    s.send_signal(SIGSTOP);
    ASSERT_EQ(how(s.wait_status()), stopped_by(SIGSTOP));
    s.type("ls\r");
    s.send_signal(SIGTERM);  // acted on as soon as fg continues it
    s.foreground();
    std::optional<int> status = s.wait_status();
    if (how(status) == "continued") status = s.wait_status();
    EXPECT_EQ(how(status), killed_by(SIGTERM));
    s.drain();
    EXPECT_EQ(s.modes_difference(), "");
    EXPECT_EQ(next_read(s), "ls\n");
}

// The programs that read lines after the reader, in a terminal that has
// the kitty keyboard protocol, the keys arriving with the Esc: a line
// typed behind it is a whole line for them.
TEST(TypedAhead, ALineTypedBehindEscIsALineForTheNextProgram) {
    struct Case {
        const char* name;
        std::string shell, script;
        std::string typed;  // behind Esc, the code the reader takes first
        std::string shown;  // what the next program writes, once it has the line
    };
    const std::string reader = "'" + PROGRAM + "'";
    const Case cases[] = {
        {"bash's read", "/bin/bash", reader + "; read x; echo \"got=[$x]\"", "xhi\r", "got=[hi]"},
        {"dash's read", "/bin/dash", reader + "; read x; echo \"got=[$x]\"", "xhi\r", "got=[hi]"},
        {"a command for dash", "/bin/dash", reader + "; exec dash", "xecho R''AN\r", "RAN"},
        {"behind a character DOS has no code for", "/bin/dash", reader + "; exec dash",
         "\xe4\xb8\xad" "echo R''AN\r", "RAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(c.shell, 80, 25, Start{.arguments = {"-c", c.script}});
        ASSERT_TRUE(s.wait_until([&] { return s.output().find(QUERY) != std::string::npos; }));
        s.type("\x1b[?0u\x1b[?62;22c");  // kitty's answers
        ASSERT_TRUE(s.wait_until([&] { return s.output().find("\x1b[>1u") != std::string::npos; }));
        s.observe(QUIET);  // the job is the shell: nothing tells when the reader waits
        s.type(ESC_KEY + c.typed);
        EXPECT_TRUE(s.wait_until([&] { return s.output().find(c.shown) != std::string::npos; }, milliseconds(3000)))
            << "the next program never had its line";
        s.type("exit\r");
        EXPECT_EQ(how(s.wait_status()), "exit 0");
    }
}

}  // namespace
