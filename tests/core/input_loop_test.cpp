// The input loop every host shares, over a recording fake of its I/O:
// when it shows the screen, how long it waits, and what an input's bytes,
// ready codes, quiet spells and end turn into.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/escape/keys.h"
#include "console/input_loop.h"
#include "tests/support/reads_only_io.h"

namespace {

// One answer to a read: after `after_ms` (or at the timeout, when that
// comes first and something is pending), these bytes or codes, or the end.
struct Answer {
    int after_ms = 0;
    std::string bytes;
    std::vector<std::uint8_t> codes;
    bool end = false;
};

class FakeIo final : public console::HostIo {
public:
    std::deque<Answer> answers;
    std::vector<int> timeouts;  // every read's timeout, in order
    std::string log;            // 's' show, 'r' read, 'v' service
    std::int64_t now = 1000;
    int busy_ms = 0;            // the reader's own time between two waits

    std::int64_t now_ms() override { return now; }
    void service() override {
        log += 'v';
        now += busy_ms;
    }
    void show(console::Screen&) override { log += 's'; }
    bool read(int timeout_ms, console::Arrival& in) override {
        log += 'r';
        timeouts.push_back(timeout_ms);
        if (answers.empty()) return false;
        Answer& a = answers.front();
        if (timeout_ms >= 0 && timeout_ms < a.after_ms) {  // times out first
            now += timeout_ms;
            a.after_ms -= timeout_ms;
            return true;
        }
        now += a.after_ms;
        const Answer got = a;
        answers.pop_front();
        in.bytes.assign(got.bytes.begin(), got.bytes.end());
        in.codes = got.codes;
        return !got.end;
    }
};

// The loop over an Io, with the terminal key decoder or, where the host's
// input is codes already, none.
template <typename Io>
struct LoopOver {
    Io io;
    console::KeyDecoder decoder;
    console::InputLoop loop;
    console::Screen screen;
    console::CodeQueue queue;

    explicit LoopOver(bool decode = true) : loop(io, decode ? &decoder : nullptr) {}

    // What the console's get_code does: wait while nothing is queued.
    int take() {
        while (queue.empty()) loop.wait_input(screen, queue);
        return queue.pop();
    }
    std::vector<int> take_all(int n) {
        std::vector<int> got;
        for (int i = 0; i < n; ++i) got.push_back(take());
        return got;
    }
};
using Loop = LoopOver<FakeIo>;

TEST(InputLoop, DecodesBytesAndQueuesReadyCodesInOrder) {
    Loop l;
    l.io.answers = {{0, "\x1b[6~", {}, false}, {0, "", {0, 72, 'x'}, false}, {0, "q", {}, false}};
    EXPECT_EQ(l.take_all(6), (std::vector<int>{0, 81, 0, 72, 'x', 'q'}));
    EXPECT_EQ(l.loop.delivered(), 6u);
}

TEST(InputLoop, ALoneEscIsTheEscKeyOnlyAfterTheQuietTime) {
    Loop l;
    l.io.answers = {{0, "\x1b", {}, false}, {200, "a", {}, false}};
    EXPECT_EQ(l.take(), 27);
    // The wait after the ESC byte is bounded by the quiet time, and the
    // byte settles when it runs out, before the next key arrives.
    ASSERT_GE(l.io.timeouts.size(), 2u);
    EXPECT_EQ(l.io.timeouts[0], -1);
    EXPECT_EQ(l.io.timeouts[1], console::ESC_TIMEOUT_MS);
    EXPECT_EQ(l.io.now, 1000 + console::ESC_TIMEOUT_MS);
    EXPECT_EQ(l.take(), 'a');

    Loop alt;  // the next byte in time makes it Alt with that key
    alt.io.answers = {{0, "\x1b", {}, false}, {10, "x", {}, false}};
    EXPECT_EQ(alt.take_all(2), (std::vector<int>{0, 45}));
}

TEST(InputLoop, ABusyReaderDoesNotSplitAKeyThatWasAlreadyWaiting) {
    // The rest of the sequence was there all along; the reader only came
    // back to it after longer than the quiet time.
    Loop l;
    l.io.busy_ms = 4 * console::ESC_TIMEOUT_MS;
    l.io.answers = {{0, "\x1b[", {}, false}, {0, "A", {}, false}, {0, "\x1b", {}, false}, {0, "OB", {}, false}};
    EXPECT_EQ(l.take_all(4), (std::vector<int>{0, 72, 0, 80}));

    Loop quiet;  // a wait that really ends with nothing settles the Esc
    quiet.io.busy_ms = 4 * console::ESC_TIMEOUT_MS;
    quiet.io.answers = {{0, "\x1b", {}, false}, {500, "B", {}, false}};
    EXPECT_EQ(quiet.take_all(2), (std::vector<int>{27, 'B'}));
}

TEST(InputLoop, AnEndedInputReadsAsEscAtEveryTakeAndIsNotReadAgain) {
    Loop l;
    l.io.answers = {{0, "a\x1b[", {}, true}};
    // The cut-off sequence is settled at the end (ESC [ alone is Alt+[).
    EXPECT_EQ(l.take_all(6), (std::vector<int>{'a', 0, 26, 27, 27, 27}));
    EXPECT_TRUE(l.loop.ended());
    const std::size_t reads = l.io.timeouts.size();
    l.take();
    l.loop.poll_input(l.queue);
    EXPECT_EQ(l.io.timeouts.size(), reads);
}

TEST(InputLoop, ShowsTheScreenBeforeEveryWaitAndNeverWhilePolling) {
    Loop l;
    l.io.answers = {{0, "ab", {}, false}};
    EXPECT_EQ(l.take(), 'a');
    EXPECT_EQ(l.io.log, "vsr");
    l.io.log.clear();
    l.loop.poll_input(l.queue);  // 'b' is queued: nothing to read
    EXPECT_EQ(l.io.log, "v");
    EXPECT_EQ(l.take(), 'b');
    l.io.log.clear();
    l.loop.poll_input(l.queue);  // empty: one read that does not wait
    EXPECT_EQ(l.io.log, "vr");
    EXPECT_EQ(l.io.timeouts.back(), 0);
}

TEST(InputLoop, AsksForNoMoreThanTheQueueCanTake) {
    struct Greedy final : test_support::ReadsOnlyIo {
        std::size_t room_seen = 0;
        bool read(int, console::Arrival& in) override {
            room_seen = in.room;
            in.bytes.assign(in.room / 2, '\0');  // each NUL is two codes
            return true;
        }
    };
    LoopOver<Greedy> l;
    l.queue.push('x');
    l.loop.poll_input(l.queue);  // a code is queued: nothing is read
    EXPECT_EQ(l.io.room_seen, 0u);
    l.queue.clear();
    l.loop.wait_input(l.screen, l.queue);
    EXPECT_EQ(l.io.room_seen, static_cast<std::size_t>(console::CodeQueue::CAPACITY));
    EXPECT_EQ(l.queue.size(), console::CodeQueue::CAPACITY);
    EXPECT_EQ(l.loop.dropped(), 0u);
}

TEST(InputLoop, WithoutADecoderBytesAreCodesAsTheyCome) {
    // A host whose input is codes already: an extended key's 0 and scan
    // code, and an Esc that is the key at once, with no quiet time.
    Loop l(false);
    l.io.answers = {{0, std::string("\0\x51", 2), {}, false}, {0, "\x1b", {}, false}};
    EXPECT_EQ(l.take_all(3), (std::vector<int>{0, 81, 27}));
    EXPECT_EQ(l.io.timeouts, (std::vector<int>{-1, -1}));
    EXPECT_EQ(l.take(), 27) << "past the end of input every take is Esc";
}

// A terminal with bytes already typed: it gives what a read asks for and
// no more, and says whether any are waiting without giving them.
class TypedAhead final : public console::HostIo {
public:
    std::string waiting;
    std::vector<std::size_t> wants;  // every read's want
    std::vector<std::uint8_t> codes;  // ready codes for the next read, as a console gives
    std::string log;  // 's' show, 'p' repaint

    std::int64_t now_ms() override { return 0; }
    void service() override {}
    void show(console::Screen&) override { log += 's'; }
    bool input_waiting() override { return !waiting.empty() || !codes.empty(); }
    void repaint() override { log += 'p'; }
    bool read(int, console::Arrival& in) override {
        if (waiting.empty() && codes.empty()) return false;  // typed out: the input ends
        wants.push_back(in.want);
        const std::size_t n = std::min(in.want, waiting.size());
        in.bytes.assign(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(n));
        waiting.erase(0, n);
        in.codes.assign(codes.begin(), codes.end());
        codes.clear();
        return true;
    }
};

TEST(InputLoop, ReadsNoFurtherThanTheKeyItTakesSoWhatFollowsStaysTyped) {
    struct Step {
        std::vector<int> taken;  // the codes of one key
        std::string left;        // what is still waiting after it
    };
    LoopOver<TypedAhead> l;
    // An arrow, a letter, a mathematical sign in UTF-8 (three bytes),
    // then an Esc in the kitty keyboard protocol's form and a command.
    l.io.waiting = "\x1b[Bx\xe2\x89\xa5\x1b[27uls\r";
    for (const Step& step : {Step{{0, 80}, "x\xe2\x89\xa5\x1b[27uls\r"}, Step{{'x'}, "\xe2\x89\xa5\x1b[27uls\r"},
                             Step{{242}, "\x1b[27uls\r"}, Step{{27}, "ls\r"}}) {
        EXPECT_EQ(l.take_all(static_cast<int>(step.taken.size())), step.taken);
        EXPECT_EQ(l.io.waiting, step.left);
        EXPECT_TRUE(l.queue.empty());
    }
    // A byte at a time, but the rest of a UTF-8 character at once.
    EXPECT_EQ(l.io.wants, (std::vector<std::size_t>{1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1}));
    // Asked whether a key waits, the loop reads one whole key and no more.
    l.io.waiting = "\x1bOAq";
    l.loop.poll_input(l.queue);
    EXPECT_EQ(l.take_all(2), (std::vector<int>{0, 72}));
    EXPECT_EQ(l.io.waiting, "q");
}

// Asked whether a second code waits, the loop looks at the next key only:
// one that gives no code (a character DOS has none for, an answer) ends
// the look, and what comes after it stays typed.
TEST(InputLoop, AKeyThatGivesNoCodeEndsTheLookForOne) {
    struct Case {
        std::string waiting, left;
    };
    const Case cases[] = {
        {"\xe4\xb8\xad" "echo", "echo"},               // a CJK character
        {"\xe2\x82\xac\xe2\x82\xac" "echo", "\xe2\x82\xac" "echo"},  // two euro signs
        {"\x1b[?62;22c" "echo", "echo"},                // an answer
        {"\x1b[99;5;1;1;1u" "echo", "echo"},            // a sequence that is no key
    };
    for (const Case& c : cases) {
        LoopOver<TypedAhead> l;
        l.io.waiting = c.waiting;
        l.loop.poll_input(l.queue);
        EXPECT_TRUE(l.queue.empty());
        EXPECT_EQ(l.io.waiting, c.left);
    }
}

TEST(InputLoop, DrawsNoFrameWhileKeysWaitAndOneOnceTheyAreTaken) {
    LoopOver<TypedAhead> l;
    l.io.waiting = "\x1b[B\x1b[B\x1b[A";
    EXPECT_EQ(l.take_all(6), (std::vector<int>{0, 80, 0, 80, 0, 72}));
    EXPECT_EQ(l.io.log, "") << "a frame was drawn that a waiting key overtook";
    EXPECT_EQ(l.take(), 27);  // nothing waits: the frame, then the input's end
    EXPECT_EQ(l.io.log, "s");
}

TEST(InputLoop, CtrlLRepaintsTheScreenAndStillReachesTheReader) {
    struct Case {
        const char* name;
        std::string bytes;               // through the key decoder
        std::vector<std::uint8_t> codes;  // or ready, from a console
        std::vector<int> taken;
        std::string log;
    };
    const Case cases[] = {
        {"Ctrl-L typed", "\x0c", {}, {12}, "p"},
        {"Ctrl-L as a console's code", "", {12}, {12}, "p"},
        {"twice", "\x0c\x0c", {}, {12, 12}, "pp"},
        {"12 as an extended key's scan code", "", {0, 12}, {0, 12}, ""},
        {"Ctrl-L after an extended key", "", {0, 72, 12}, {0, 72, 12}, "p"},
        {"Ctrl-L in the kitty keyboard protocol's form", "\x1b[108;5u", {}, {12}, "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopOver<TypedAhead> l(c.codes.empty());
        l.io.waiting = c.bytes;
        l.io.codes = c.codes;
        EXPECT_EQ(l.take_all(static_cast<int>(c.taken.size())), c.taken);
        EXPECT_EQ(l.io.log, c.log);
    }
}

}  // namespace
