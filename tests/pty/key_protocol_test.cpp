// The kitty keyboard protocol with the real reader, the test playing the
// terminal: one that has the protocol (it answers the query, then the
// device attributes, and keeps a stack of flags), one that answers the
// attributes only, one that answers nothing, and one that answers late.
// The query goes out once, unwaited for; the flag is pushed only where the
// terminal has it, in answer to that query, and popped on every way out
// and before every stop, never more often than pushed; the signal keys it
// sends as codes act as the signals would, as the terminal's modes say,
// even while the terminal takes no output; and no answer is left for the
// shell.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "tests/pty/case_names.h"
#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"

namespace {

using namespace pty_test;

const std::string PUSH = "\x1b[>1u", POP = "\x1b[<u";
// Keys as the protocol's flag 1 sends them (and ESC_KEY).
const std::string CTRL_C_KEY = "\x1b[99;5u", CTRL_BACKSLASH_KEY = "\x1b[92;5u",
                  CTRL_Z_KEY = "\x1b[122;5u";

const std::string KITTY_ANSWERS = "\x1b[?0u\x1b[?62;22c", ATTRIBUTES = "\x1b[?62;22c";

// Late: over a slow link, 80 ms after the query.
enum class Terminal { Kitty, AttributesOnly, Silent, LateKitty };
const char* name_of(Terminal t) {
    switch (t) {
        case Terminal::Kitty: return "kitty";
        case Terminal::AttributesOnly: return "attributes only";
        case Terminal::Silent: return "silent";
        case Terminal::LateKitty: return "kitty, 80 ms late";
    }
    return "";
}

// Plays the terminal: waits for the query and answers it as a terminal of
// that kind does. `meanwhile` runs as soon as the query is out.
void answer_query(PtySession& s, Terminal terminal, const std::function<void()>& meanwhile = {}) {
    if (!s.wait_until([&] { return s.output().find(QUERY) != std::string::npos; }))
        throw std::runtime_error("the query never came");
    const Clock::time_point asked = Clock::now();
    if (meanwhile) meanwhile();
    if (terminal == Terminal::LateKitty)
        s.observe(milliseconds(80) - std::chrono::duration_cast<milliseconds>(Clock::now() - asked));
    if (terminal == Terminal::Kitty || terminal == Terminal::LateKitty) s.type(KITTY_ANSWERS);
    if (terminal == Terminal::AttributesOnly) s.type(ATTRIBUTES);
}

// The reader started in a terminal of that kind, its query answered, and
// settled.
std::unique_ptr<PtySession> start(Terminal terminal, const Start& as = {}) {
    auto s = std::make_unique<PtySession>(PROGRAM, COLS, ROWS, as);
    answer_query(*s, terminal);
    if (!s->settle()) throw std::runtime_error("the reader did not settle");
    return s;
}

// The terminal's stack of flags, as kitty keeps it, over everything the
// reader wrote: empty when every pop took a flag the reader had pushed
// and none is left, else what went wrong. (A pop on an empty stack would
// take a flag of the reader's caller.)
std::string stack_difference(const std::string& out) {
    int depth = 0;
    for (std::size_t at = 0; (at = out.find("\x1b[", at)) != std::string::npos; ++at) {
        if (out.compare(at, PUSH.size(), PUSH) == 0) ++depth;
        if (out.compare(at, POP.size(), POP) == 0 && --depth < 0)
            return "a pop with nothing pushed, at byte " + std::to_string(at);
    }
    return depth == 0 ? "" : std::to_string(depth) + " pushed and never popped";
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

    // Keys from one terminal, frames to another: the other's answer would
    // go to whatever reads that one, so nothing is asked of it.
    int other = -1, other_slave = -1;
    winsize ws{ROWS, COLS, 0, 0};
    ASSERT_EQ(openpty(&other, &other_slave, nullptr, nullptr, &ws), 0);
    const std::string other_name = ttyname(other_slave);
    PtySession elsewhere("/bin/sh", COLS, ROWS, Start{.arguments = {"-c", "exec '" + PROGRAM + "' >" + other_name}});
    const std::string drawn = read_from(other, "", QUIET, DEADLINE);
    EXPECT_NE(drawn.find("Documentation"), std::string::npos) << "no frame on the other terminal";
    EXPECT_EQ(count(drawn, "\x1b[?u"), 0u);
    elsewhere.type(ESC);
    EXPECT_EQ(how(elsewhere.wait_status()), "exit 0");
    close(other_slave);
    close(other);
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
    if (std::string d = stack_difference(s.output()); !d.empty()) return ended + ", flags: " + d;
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

// A signal key typed right behind Esc (both come in one read) still acts
// as its signal, as the terminal's own would.
TEST(KeyProtocol, ASignalKeyRightBehindEscStillActs) {
    for (const auto& [key, sig] : {std::pair{CTRL_C_KEY, SIGINT}, std::pair{CTRL_BACKSLASH_KEY, SIGQUIT}}) {
        SCOPED_TRACE(signal_name(sig));
        auto s = start(Terminal::Kitty);
        ASSERT_TRUE(s->press(PGDN));
        s->type(ESC_KEY + key);
        EXPECT_EQ(ended_and_restored(*s), killed_by(sig));
    }
}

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

// An Esc typed before the reader starts (while the shell still runs what
// comes before it) is waiting when the answers come, whatever they are:
// it still leaves, and takes them with it rather than leave them typed.
TEST(KeyProtocol, AnEscTypedBeforeTheStartLeavesWhateverTheTerminalAnswers) {
    for (Terminal terminal : {Terminal::Kitty, Terminal::AttributesOnly, Terminal::Silent, Terminal::LateKitty}) {
        SCOPED_TRACE(name_of(terminal));
        PtySession s(PROGRAM, COLS, ROWS, Start{.typed_first = ESC});
        answer_query(s, terminal);
        EXPECT_EQ(how(s.wait_status(milliseconds(3000))), "exit 0") << "the Esc was lost";
        s.drain();
        EXPECT_EQ(stack_difference(s.output()), "");
        EXPECT_EQ(s.modes_difference(), "");
        EXPECT_EQ(s.take_typed(), "") << "answers left for the shell";
    }
}

// Every way out taken before the late answers come waits for them (for a
// bounded time) in the reader's own modes: the shell reads none of them
// as typed, and a stop leaves none for the shell either.
TEST(KeyProtocol, AnswersThatComeAfterAWayOutAreNotLeftForTheShell) {
    struct Case {
        const char* name;
        std::function<void(PtySession&)> leave;
        std::string ended;
    };
    const Case cases[] = {
        {"SIGTERM", [](PtySession& s) { s.send_signal(SIGTERM); }, killed_by(SIGTERM)},
        {"Ctrl-C", [](PtySession& s) { s.type(CTRL_C); }, killed_by(SIGINT)},
        {"Ctrl-Z", [](PtySession& s) { s.type(CTRL_Z); }, stopped_by(SIGTSTP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(PROGRAM, COLS, ROWS);
        answer_query(s, Terminal::LateKitty, [&] { c.leave(s); });
        EXPECT_EQ(how(s.wait_status(milliseconds(3000))), c.ended);
        s.drain();
        EXPECT_EQ(s.take_typed(), "") << "answers left for the shell";
        EXPECT_EQ(s.modes_difference(), "");
        if (s.ended()) continue;
        s.foreground();  // the terminal has the protocol: pushed now, popped by Esc
        ASSERT_EQ(how(s.wait_status()), "continued");
        ASSERT_TRUE(s.settle());
        s.type(ESC_KEY);
        EXPECT_EQ(ended_and_restored(s), "exit 0");
        EXPECT_EQ(count(s.output(), PUSH), 1u);
    }
}

// A signal that ends a program, coming while Esc's way out waits for the
// answers of a terminal that gives none, still ends the reader by it.
TEST(KeyProtocol, ASignalWhileEscWaitsForTheAnswersEndsTheReaderByIt) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal_name(sig));
        PtySession s(PROGRAM, COLS, ROWS, Start{.typed_first = ESC});
        answer_query(s, Terminal::Silent);
        s.observe(milliseconds(200));  // the Esc has had its quiet time: the reader waits
        s.send_signal(sig);
        EXPECT_EQ(how(s.wait_status(milliseconds(3000))), killed_by(sig));
        s.drain();
        EXPECT_EQ(s.modes_difference(), "");
    }
}

// Only an answer to the reader's own query, on the terminal it asked, with
// the option allowing it, may push the flag: not one left waiting by
// another program's query, nor one that comes on an input that is not the
// terminal.
TEST(KeyProtocol, NothingUnaskedPushesTheFlag) {
    struct Case {
        const char* name;
        Start start;
        Terminal terminal;
        std::string typed;  // once settled, before the keys
    };
    const std::string stray = "\x1b[?1u";
    const Case cases[] = {
        {"--no-kitty-keys, kitty's answer to another program's query waiting",
         Start{.arguments = {"--no-kitty-keys"}, .typed_first = "\x1b[?0u"}, Terminal::Silent, ""},
        {"--no-kitty-keys, answers typed", Start{.arguments = {"--no-kitty-keys"}}, Terminal::Silent,
         KITTY_ANSWERS},
        {"a terminal without it, flags waiting before the query", Start{.typed_first = stray},
         Terminal::AttributesOnly, ""},
        {"a terminal without it, flags after its answer", Start{}, Terminal::AttributesOnly, stray + ATTRIBUTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession s(PROGRAM, COLS, ROWS, c.start);
        if (c.terminal != Terminal::Silent) answer_query(s, c.terminal);
        ASSERT_TRUE(s.settle());
        if (!c.typed.empty()) {
            ASSERT_TRUE(s.press(c.typed));
        }
        ASSERT_TRUE(s.press(PGDN));
        EXPECT_EQ(page_difference(s, 1 + PAGE), "");
        ASSERT_EQ(s.esc_difference(), "");
        EXPECT_EQ(count(s.output(), PUSH), 0u);
        EXPECT_EQ(count(s.output(), POP), 0u);
    }
    // Keys from a pipe, frames to the terminal: nothing is asked of it,
    // and an answer in the pipe is no answer of the terminal's.
    PtySession piped(PROGRAM, COLS, ROWS, Input::Pipe);
    ASSERT_TRUE(piped.settle());
    piped.type(stray + KITTY_ANSWERS + PGDN);
    ASSERT_TRUE(piped.settle());
    piped.type(ESC_KEY);
    EXPECT_EQ(how(piped.wait_status()), "exit 0");
    piped.drain();
    EXPECT_EQ(count(piped.output(), QUERY), 0u);
    EXPECT_EQ(count(piped.output(), PUSH), 0u);
    EXPECT_EQ(count(piped.output(), POP), 0u);
}

// The push after fg, cut off by a stop before it went out (the terminal
// took no output then), is no push: the stop's hand-back, which goes out
// once the terminal takes output again, pops nothing.
TEST(KeyProtocol, APushAStopCutsOffIsNotPopped) {
    auto s = start(Terminal::Kitty);
    ASSERT_TRUE(s->press(PGDN));
    s->type(CTRL_Z_KEY);
    ASSERT_EQ(how(s->wait_status()), stopped_by(SIGTSTP));
    s->drain();
    s->stop_output(true);
    s->foreground();
    ASSERT_EQ(how(s->wait_status()), "continued");
    s->observe(milliseconds(100));  // the reader waits for room for its push
    s->send_signal(SIGTSTP);
    s->observe(milliseconds(20));  // well within the time the hand-back waits for room
    s->stop_output(false);
    ASSERT_EQ(how(s->wait_status()), stopped_by(SIGTSTP));
    s->drain();
    EXPECT_EQ(stack_difference(s->output()), "");
    s->foreground();
    ASSERT_EQ(how(s->wait_status()), "continued");
    ASSERT_TRUE(s->settle());
    s->type(ESC_KEY);
    EXPECT_EQ(ended_and_restored(*s), "exit 0");
}

// A stop signal at random 0 to 3 ms after fg, over and over: whenever it
// lands, pushes and pops pair.
TEST(KeyProtocol, PushesAndPopsPairWhenAStopComesRightAfterFg) {
    auto s = start(Terminal::Kitty);
    ASSERT_TRUE(s->press(PGDN));
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> after_us(0, 3000);
    for (int cycle = 0; cycle < 100; ++cycle) {
        s->send_signal(SIGTSTP);
        ASSERT_EQ(how(s->wait_status()), stopped_by(SIGTSTP)) << "cycle " << cycle;
        s->foreground();
        // Continued by then (a stop that came first would be dropped by it).
        ASSERT_EQ(how(s->wait_status()), "continued") << "cycle " << cycle;
        std::this_thread::sleep_for(std::chrono::microseconds(after_us(random)));
    }
    s->send_signal(SIGTSTP);
    ASSERT_EQ(how(s->wait_status()), stopped_by(SIGTSTP));
    s->drain();
    EXPECT_EQ(stack_difference(s->output()), "") << "while stopped";
    s->foreground();
    ASSERT_EQ(how(s->wait_status()), "continued");
    ASSERT_TRUE(s->settle());
    s->type(ESC_KEY);
    EXPECT_EQ(ended_and_restored(*s), "exit 0");
}

// With the terminal taking no output and a backlog of keys typed, the
// signal keys as the protocol sends them still act at once, as the
// terminal's own would.
TEST(KeyProtocol, SignalKeysActWhileTheTerminalTakesNoOutput) {
    struct Stall {
        const char* name;
        std::function<void(PtySession&, bool)> stop;
    };
    struct Key {
        const char* name;
        std::string bytes;
        std::string ended;
    };
    const Stall stalls[] = {
        {"XOFF", [](PtySession& s, bool on) { s.stop_output(on); }},
        {"the master unread", [](PtySession& s, bool on) { s.hold_output(on); }},
    };
    const Key keys[] = {
        {"Ctrl-C", CTRL_C_KEY, killed_by(SIGINT)},
        {"Ctrl-\\", CTRL_BACKSLASH_KEY, killed_by(SIGQUIT)},
        {"Ctrl-Z", CTRL_Z_KEY, stopped_by(SIGTSTP)},
    };
    for (const Stall& stall : stalls) {
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(stall.name) + ", " + key.name);
            auto s = start(Terminal::Kitty);
            ASSERT_TRUE(s->press(PGDN));
            stall.stop(*s, true);
            s->type(repeat(PGDN, 200));
            s->type(key.bytes);
            EXPECT_EQ(how(s->wait_status(milliseconds(2000))), key.ended);
            EXPECT_EQ(s->modes_difference(), "");
            stall.stop(*s, false);
            s->drain();
            if (s->ended()) continue;
            s->foreground();
            ASSERT_EQ(how(s->wait_status()), "continued");
            ASSERT_TRUE(s->settle());
            s->type(ESC_KEY);
            EXPECT_EQ(ended_and_restored(*s), "exit 0");
        }
    }
}

// What is typed once Esc has been read is the shell's, also while the
// reader's last frame waits for a terminal that takes no output.
TEST(KeyProtocol, KeysTypedWhileTheLastFrameWaitsForRoomAreLeftForTheShell) {
    auto s = start(Terminal::Kitty);
    ASSERT_TRUE(s->press(PGDN));
    s->stop_output(true);
    s->type(ESC_KEY);
    s->observe(milliseconds(100));  // read, and the last frame finds no room
    s->type("ls\r");
    s->observe(milliseconds(100));
    s->stop_output(false);
    EXPECT_EQ(how(s->wait_status()), "exit 0");
    s->drain();
    EXPECT_EQ(stack_difference(s->output()), "");
    EXPECT_EQ(s->modes_difference(), "");
    EXPECT_EQ(s->take_typed(), "ls\n");
}

}  // namespace
