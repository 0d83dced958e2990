// Keys typed behind the one that ends the reader stay in the terminal's
// input queue for the shell, as after less: the reader reads no further
// than the keys it takes, and hands the terminal back without a flush.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"

namespace {

using namespace pty_test;

// What the next reader of the terminal gets: the shell's read.
std::string next_read(PtySession& s) {
    std::string got;
    pollfd p{s.shared_terminal(), POLLIN, 0};
    char buf[256];
    while (poll(&p, 1, 200) == 1) {
        const ssize_t n = read(s.shared_terminal(), buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

TEST(TypedAhead, KeysTypedBehindEscAreLeftForTheShell) {
    struct Case {
        const char* name;
        std::string typed;  // in one write
        std::string left;
    };
    // The reader takes the code waiting right behind Esc with it (as on
    // DOS, where that is how a two-code key is read), and no more.
    const Case cases[] = {
        {"a command", ESC_KEY + "xls\r", "ls\r"},
        {"behind a key of several bytes", ESC_KEY + DOWN + "ls -l\r", "ls -l\r"},
        {"behind a second Esc", ESC_KEY + ESC_KEY + "fg\r", "fg\r"},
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
    EXPECT_EQ(next_read(s), "ls\r");
}

}  // namespace
