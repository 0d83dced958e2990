// The kitty keyboard protocol with the real reader, the test playing the
// terminal: one that has the protocol (it answers the query, then the
// device attributes), one that answers the attributes only, and one that
// answers nothing. The query goes out once, unwaited for; the flag is
// pushed only where the terminal has it, and popped on every way out and
// before every stop; the signal keys it sends as codes act as the signals
// would, as the terminal's modes say.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "tests/pty/case_names.h"
#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"

namespace {

using namespace pty_test;

const std::string PUSH = "\x1b[>1u", POP = "\x1b[<u";
// Keys as the protocol's flag 1 sends them (and ESC_KEY).
const std::string CTRL_C_KEY = "\x1b[99;5u", CTRL_BACKSLASH_KEY = "\x1b[92;5u",
                  CTRL_Z_KEY = "\x1b[122;5u";

enum class Terminal { Kitty, AttributesOnly, Silent };
const char* name_of(Terminal t) {
    return t == Terminal::Kitty ? "kitty" : t == Terminal::AttributesOnly ? "attributes only" : "silent";
}

// The reader started in a terminal of that kind, which answers its query
// as such a terminal does, and settled.
std::unique_ptr<PtySession> start(Terminal terminal, const Start& as = {}) {
    auto s = std::make_unique<PtySession>(PROGRAM, COLS, ROWS, as);
    if (!s->wait_until([&] { return s->output().find(QUERY) != std::string::npos; }))
        throw std::runtime_error("the query never came");
    if (terminal == Terminal::Kitty) s->type("\x1b[?0u\x1b[?62;22c");
    if (terminal == Terminal::AttributesOnly) s->type("\x1b[?62;22c");
    if (!s->settle()) throw std::runtime_error("the reader did not settle");
    return s;
}

TEST(KeyProtocol, TheQueryGoesOutOnceAheadOfTheFirstFrameAndOnlyToATerminal) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.output().substr(0, QUERY.size()), QUERY);
    EXPECT_EQ(count(s.output(), "\x1b[?u"), 1u);
    EXPECT_EQ(page_difference(s, 1), "") << "the first frame waited for an answer";

    PtySession legacy(PROGRAM, COLS, ROWS, Start{.arguments = {"--no-kitty-keys"}});
    ASSERT_TRUE(legacy.settle());
    EXPECT_EQ(count(legacy.output(), "\x1b[?u"), 0u);

    PtySession piped(PROGRAM, COLS, ROWS, Input::Pipe);  // no terminal to answer
    ASSERT_TRUE(piped.settle());
    EXPECT_EQ(count(piped.output(), "\x1b[?u"), 0u);
    EXPECT_EQ(count(run_piped(PROGRAM, ESC, false, DEADLINE).output, "\x1b[?u"), 0u);
}

// Where the terminal has not got the protocol, the reader writes what it
// wrote without it, byte for byte, but for the query; Esc still waits for
// its quiet time, and a terminal that never answers costs nothing.
TEST(KeyProtocol, WithoutItTheBytesAreThoseOfTheLegacyKeysButTheQuery) {
    const std::vector<std::string> keys = {PGDN, DOWN, "x", END, UP, HOME};
    PtySession legacy(PROGRAM, COLS, ROWS, Start{.arguments = {"--no-kitty-keys"}});
    ASSERT_TRUE(legacy.settle());
    for (const std::string& key : keys) ASSERT_TRUE(legacy.press(key));
    ASSERT_EQ(legacy.esc_difference(), "");
    for (Terminal terminal : {Terminal::AttributesOnly, Terminal::Silent}) {
        SCOPED_TRACE(name_of(terminal));
        auto s = start(terminal);
        for (const std::string& key : keys) ASSERT_TRUE(s->press(key));
        ASSERT_EQ(s->esc_difference(), "");
        EXPECT_EQ(s->output(), QUERY + legacy.output());
    }
}

// How the reader ended, and what it left wrong: pushes and pops that do
// not pair, or the terminal's modes or screen not as they were.
std::string ended_and_restored(PtySession& s) {
    const std::string ended = how(s.wait_status());
    s.drain();
    const std::string& out = s.output();
    const std::size_t push = out.find(PUSH);
    if (count(out, PUSH) != count(out, POP)) {
        return ended + ", with " + std::to_string(count(out, PUSH)) + " pushes and " + std::to_string(count(out, POP)) +
               " pops";
    }
    if (out.find(POP, push) == std::string::npos) return ended + ", popped before the push";
    if (std::string d = s.modes_difference(); !d.empty()) return ended + ", modes: " + d;
    if (std::string d = restored_difference(s); !d.empty()) return ended + ", screen: " + d;
    return ended;
}

struct WayOut {
    const char* name;
    std::function<void(PtySession&)> leave;
    std::string ended;  // as the shell sees it
};
void PrintTo(const WayOut& c, std::ostream* os) { *os << c.name; }

class EveryWayOut : public testing::TestWithParam<WayOut> {};

// With the protocol, pushed once it is known; each way out pops it, and the
// terminal's modes and screen come back as they were.
TEST_P(EveryWayOut, PopsTheFlagItPushed) {
    const WayOut& c = GetParam();
    Start as;
    as.environment = {without_sanitizer_handlers()};
    auto s = start(Terminal::Kitty, as);
    ASSERT_EQ(count(s->output(), PUSH), 1u);
    ASSERT_TRUE(s->press(PGDN));
    EXPECT_EQ(page_difference(*s, 1 + PAGE), "");
    c.leave(*s);
    EXPECT_EQ(ended_and_restored(*s), c.ended);
}

INSTANTIATE_TEST_SUITE_P(
    Kitty, EveryWayOut,
    testing::Values(WayOut{"EscAsTheProtocolSendsIt", [](PtySession& s) { s.type(ESC_KEY); }, "exit 0"},
                    WayOut{"LoneEsc", [](PtySession& s) { s.type(ESC); }, "exit 0"},
                    WayOut{"CtrlCAsAKey", [](PtySession& s) { s.type(CTRL_C_KEY); }, killed_by(SIGINT)},
                    WayOut{"CtrlBackslashAsAKey", [](PtySession& s) { s.type(CTRL_BACKSLASH_KEY); }, killed_by(SIGQUIT)},
                    WayOut{"SIGTERM", [](PtySession& s) { s.send_signal(SIGTERM); }, killed_by(SIGTERM)},
                    WayOut{"SIGHUP", [](PtySession& s) { s.send_signal(SIGHUP); }, killed_by(SIGHUP)},
                    WayOut{"SIGSEGV", [](PtySession& s) { s.send_signal(SIGSEGV); }, killed_by(SIGSEGV)},
                    WayOut{"SIGABRT", [](PtySession& s) { s.send_signal(SIGABRT); }, killed_by(SIGABRT)},
                    WayOut{"SIGUSR1", [](PtySession& s) { s.send_signal(SIGUSR1); }, killed_by(SIGUSR1)}),
    CaseName());

// Neither a push nor a pop where the terminal has not got the protocol.
TEST(KeyProtocol, ATerminalWithoutItGetsNeitherPushNorPop) {
    for (Terminal terminal : {Terminal::AttributesOnly, Terminal::Silent}) {
        SCOPED_TRACE(name_of(terminal));
        auto s = start(terminal);
        // Flags after the attributes answer another query than ours.
        if (terminal == Terminal::AttributesOnly) s->type("\x1b[?0u");
        ASSERT_TRUE(s->press(PGDN));
        ASSERT_EQ(s->esc_difference(), "");
        EXPECT_EQ(count(s->output(), PUSH), 0u);
        EXPECT_EQ(count(s->output(), POP), 0u);
    }
}

// Answers are consumed whenever they come, keys around them taken as keys.
TEST(KeyProtocol, ALateAnswerIsSwallowedAndStillTurnsTheProtocolOn) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    ASSERT_TRUE(s.press(PGDN + DOWN));
    EXPECT_EQ(count(s.output(), PUSH), 0u);
    const std::optional<std::string> out = s.press("\x1b[?0u" + DOWN + "\x1b[?62;22c");
    ASSERT_TRUE(out);
    EXPECT_EQ(page_difference(s, 3 + PAGE), "");
    EXPECT_EQ(count(*out, PUSH), 1u);
    s.type(ESC_KEY);
    EXPECT_EQ(how(s.wait_status()), "exit 0");
}

struct StopWay {
    const char* name;
    std::function<void(PtySession&)> stop;
    int signal;
};

// Ctrl-Z as the protocol sends it stops the reader as the tty's SIGTSTP
// does, and like every stop it pops the flag first; fg pushes it again and
// brings back the same screen.
TEST(KeyProtocol, EveryStopPopsTheFlagAndFgPushesItAgain) {
    const StopWay ways[] = {{"Ctrl-Z as a key", [](PtySession& s) { s.type(CTRL_Z_KEY); }, SIGTSTP},
                            {"SIGTSTP", [](PtySession& s) { s.send_signal(SIGTSTP); }, SIGTSTP},
                            {"SIGTTOU", [](PtySession& s) { s.send_signal(SIGTTOU); }, SIGTTOU}};
    auto s = start(Terminal::Kitty);
    ASSERT_TRUE(s->press(PGDN));
    std::size_t pushes = 1;
    for (const StopWay& way : ways) {
        SCOPED_TRACE(way.name);
        way.stop(*s);
        ASSERT_EQ(how(s->wait_status()), stopped_by(way.signal));
        s->drain();
        EXPECT_EQ(count(s->output(), PUSH), pushes);
        EXPECT_EQ(count(s->output(), POP), pushes) << "stopped with the flag pushed";
        EXPECT_EQ(s->modes_difference(), "");
        s->foreground();
        ASSERT_EQ(how(s->wait_status()), "continued");
        ASSERT_TRUE(s->settle());
        EXPECT_EQ(count(s->output(), PUSH), ++pushes) << "not pushed again after fg";
        EXPECT_EQ(page_difference(*s, 1 + PAGE), "");
    }
    // A continue without a stop pushes nothing more: one pop must undo it all.
    s->send_signal(SIGCONT);
    ASSERT_TRUE(s->settle());
    EXPECT_EQ(page_difference(*s, 1 + PAGE), "");
    EXPECT_EQ(count(s->output(), PUSH), pushes);
    s->type(ESC_KEY);
    EXPECT_EQ(how(s->wait_status()), "exit 0");
    s->drain();
    EXPECT_EQ(count(s->output(), POP), pushes);
}

// The protocol's signal keys are signals only where the terminal's modes
// make that key one: ISIG on and the key the terminal's INTR, QUIT or SUSP
// character, as stty set them. Otherwise they are keys, ignored.
TEST(KeyProtocol, SignalKeysAreSignalsAsTheTerminalsModesSay) {
    struct Case {
        const char* name;
        std::function<void(termios&)> modes;
        std::string ignored;  // keys that are no signal there
        std::string leave;
        std::string ended;
    };
    const Case cases[] = {
        {"stty -isig", [](termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ISIG); },
         CTRL_C_KEY + CTRL_BACKSLASH_KEY + CTRL_Z_KEY, ESC_KEY, "exit 0"},
        {"stty intr ^X", [](termios& t) { t.c_cc[VINTR] = 0x18; }, CTRL_C_KEY, "\x1b[120;5u", killed_by(SIGINT)},
        {"stty quit ^C", [](termios& t) { t.c_cc[VQUIT] = 0x03; t.c_cc[VINTR] = _POSIX_VDISABLE; }, CTRL_BACKSLASH_KEY,
         CTRL_C_KEY, killed_by(SIGQUIT)},
        {"stty susp undef", [](termios& t) { t.c_cc[VSUSP] = _POSIX_VDISABLE; }, CTRL_Z_KEY, CTRL_C_KEY,
         killed_by(SIGINT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start as;
        as.modes = c.modes;
        auto s = start(Terminal::Kitty, as);
        ASSERT_TRUE(s->press(PGDN));
        const std::optional<std::string> out = s->press(c.ignored);
        ASSERT_TRUE(out) << "the reader did not settle";
        EXPECT_EQ(*out, "");
        EXPECT_FALSE(s->ended());
        s->type(c.leave);
        EXPECT_EQ(ended_and_restored(*s), c.ended);
    }
}

}  // namespace
