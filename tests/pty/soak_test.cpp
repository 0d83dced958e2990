// The real reader under a long stream of noise typed into its terminal,
// and with the replies terminals send unasked arriving as input: it stays
// up, in step with the terminal, and within bounded memory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"

namespace {

using namespace pty_test;

constexpr char ESC_BYTE = 0x1b;

// Noise for the keyboard, the same for the same seed everywhere (mt19937's
// output is fixed by the standard; no distribution classes are used).
// Uniform random bytes, mixed with runs that look like what terminals
// send: sequences with random parameters and final bytes, over-long and
// cut-off ones, real keys with modifiers, Alt+key, UTF-8 good and broken.
//
// It never holds what would make the reader leave or stop:
// - a lone Esc: every ESC is followed at once, in the same write, by a
//   byte that is not ESC (ESC ESC and then a pause is Esc twice), and no
//   write ends with ESC;
// - ESC ]: Alt+], codes 0 and 27 (its DOS scan code is the code of Esc).
//   The reader's key read takes whatever code is queued right behind a
//   key's first code as its second, as on DOS; so a one-code key just in
//   front ("a" ESC ] in one write) takes the 0, the 27 is read as a key of
//   its own, Esc, and the reader leaves;
// - Ctrl-C, Ctrl-Z, Ctrl-\ (0x03, 0x1a, 0x1c): signals;
// - CSI ... u, the kitty keyboard protocol's keys, which can be Esc (as
//   CSI 27 u, CSI 91;5 u) or those signal keys (CSI 99;5 u).
class KeyNoise {
public:
    explicit KeyNoise(std::uint32_t seed) : rng_(seed) {}

    unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    std::string next(std::size_t size) {
        std::string s;
        while (s.size() < size) add_piece(s);
        s.resize(size);
        for (std::size_t i = 0; i < s.size(); ++i) {
            char& b = s[i];
            if (b == 0x03 || b == 0x1a || b == 0x1c) b = static_cast<char>(b ^ 0x40);  // C, Z, backslash
            if (b == ESC_BYTE && (i + 1 == s.size() || s[i + 1] == ESC_BYTE || s[i + 1] == ']')) b = 'x';
        }
        return s;
    }

private:
    char byte() { return static_cast<char>(below(256)); }
    char from(const char* set) { return set[below(static_cast<unsigned>(std::char_traits<char>::length(set)))]; }

    void add_piece(std::string& s) {
        switch (below(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4: {  // plain noise
                for (unsigned n = 1 + below(96); n > 0; --n) s += byte();
                break;
            }
            case 5: {  // a CSI or SS3 sequence, parameters and final at random
                s += ESC_BYTE;
                s += below(4) == 0 ? 'O' : '[';
                if (below(4) == 0) s += from("?>=<");
                for (unsigned n = below(below(8) == 0 ? 90 : 8); n > 0; --n) s += from("0123456789;;:");
                if (below(6) == 0) s += from(" !\"#$%&'()*+,-./");
                s += below(8) == 0 ? byte() : static_cast<char>(0x40 + below(0x3f));
                if (s.back() == 'u') s.back() = 'v';
                break;
            }
            case 6: {  // keys as terminals send them, some with modifiers
                static const char* const KEYS[] = {"\x1b[A",  "\x1b[B",   "\x1b[5~",  "\x1b[6~",    "\x1b[H",  "\x1b[F",
                                                   "\x1bOA",  "\x1bOB",   "\x1bOH",   "\x1bOF",     "\x1b[1~", "\x1b[4~",
                                                   "\x1b[7~", "\x1b[8~",  "\x1b[1;5A", "\x1b[6;3~", "\x1b[5$", "\x1b[6^",
                                                   "\x1b[[A", "\x1b[15~", "\x1b[a",   "\x1bOd",     "\x1b[Z",  "\x1bOM"};
                s += KEYS[below(std::size(KEYS))];
                break;
            }
            case 7: {  // Alt+key
                s += ESC_BYTE;
                s += static_cast<char>(0x20 + below(0x5f));
                break;
            }
            case 8: {  // UTF-8: whole characters, some cut short
                static const char* const CHARS[] = {"\xc3\xa9", "\xc3\x87", "\xe2\x88\x9e", "\xce\xb1", "\xf0\x9f\x98\x80",
                                                    "\xe2\x94\x80", "\xc2\xa0"};
                const std::string c = CHARS[below(std::size(CHARS))];
                s += below(4) == 0 ? c.substr(0, 1 + below(static_cast<unsigned>(c.size()))) : c;
                break;
            }
            default: {  // control bytes and DEL
                for (unsigned n = 1 + below(8); n > 0; --n) s += below(8) == 0 ? '\x7f' : static_cast<char>(below(32));
                break;
            }
        }
    }

    std::mt19937 rng_;
};

constexpr std::size_t WARM_UP_BYTES = 8 * 1024;
constexpr std::size_t SOAK_BYTES = 400 * 1024;
// Each write fits one of the kernel's terminal flip buffers (about 1.75
// KiB) and is typed once the reader has taken the one before, so the
// reader reads it whole: its ESCs are never split from the byte behind
// them by a scheduling delay that could pass for the 50 ms of a lone Esc.
constexpr unsigned MIN_WRITE = 256, MAX_WRITE = 1536;
// How much the reader's peak resident memory may grow over the soak: its
// buffers are bounded, so what the input adds has to stay well below the
// input's own size.
constexpr long SLACK_KIB = 256;

// Bytes as text: ESC as \e, a line feed as \n and a line break, other
// control bytes and those of 0x80 and up in hex.
std::string escaped(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c == 0x1b) s += "\\e";
        else if (c == '\n') s += "\\n\n";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        } else s += static_cast<char>(c);
    }
    return s;
}

// Types noise until `upto` bytes are typed in all, each write once the
// reader has taken the one before. Empty when the reader took it all and
// still runs; else what happened.
std::string type_noise(PtySession& s, KeyNoise& noise, std::size_t& typed, std::size_t upto) {
    while (typed < upto) {
        const std::size_t size = std::min<std::size_t>(upto - typed, MIN_WRITE + noise.below(MAX_WRITE - MIN_WRITE + 1));
        s.type(noise.next(size));
        typed += size;
        if (!s.wait_taken()) {
            const std::string at = "in the write of bytes " + std::to_string(typed - size) + ".." + std::to_string(typed - 1) + ": ";
            if (s.ended()) {
                s.drain();
                // The end of its output: where a sanitizer's report would be.
                const std::string& out = s.output();
                return at + "the reader ended (" + how(s.wait_status()) + "); its output ended with: " +
                       escaped(out.substr(out.size() - std::min<std::size_t>(out.size(), 2000)));
            }
            return at + "the reader did not take its input";
        }
    }
    return "";
}

// The noise from the seed typed into a fresh reader, then a pause, then
// Home: the reader must still run, the terminal show a whole page of the
// manual, then the first page after Home, and Esc still leave with status 0.
// With measure_memory, the reader's peak resident size (VmHWM) after the
// soak must be within SLACK_KIB of what it was after a short warm-up.
// The reader then runs with AddressSanitizer's quarantine of freed blocks
// off (the options are ignored by a build without it): the quarantine
// keeps every freed block out of use for a while, so a sanitized reader's
// memory grows with its input even when all its buffers are bounded, and
// its figures could not be read the same way as a plain build's.
void soak(std::uint32_t seed, bool measure_memory) {
    SCOPED_TRACE("noise seed " + std::to_string(seed));
    Start start;
    if (measure_memory)
        start.environment = {"ASAN_OPTIONS=" + environment_value("ASAN_OPTIONS") +
                             ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
    PtySession s(PROGRAM, COLS, ROWS, start);
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(page_difference(s, 1), "");
    KeyNoise noise(seed);
    std::size_t typed = 0;

    ASSERT_EQ(type_noise(s, noise, typed, WARM_UP_BYTES), "");
    ASSERT_TRUE(s.settle());
    const long warm_hwm = s.status_kib("VmHWM");
    ASSERT_GT(warm_hwm, 0) << "no VmHWM in /proc/" << s.pid() << "/status";

    const std::size_t output_before = s.output().size();
    ASSERT_EQ(type_noise(s, noise, typed, SOAK_BYTES), "");
    ASSERT_TRUE(s.settle());  // well over 50 ms of quiet: whatever was pending is settled
    ASSERT_FALSE(s.ended());
    // The noise holds hundreds of moving keys: it reached the reader.
    EXPECT_GT(s.output().size(), output_before) << "the reader wrote nothing while the noise was typed";
    const int top = shown_top(s.screen());
    EXPECT_NE(top, 0) << "after the noise the terminal shows no whole page of the manual" << dump(s.screen());
    const long soak_hwm = s.status_kib("VmHWM"), soak_rss = s.status_kib("VmRSS");
    if (measure_memory) {
        EXPECT_LE(soak_hwm, warm_hwm + SLACK_KIB)
            << "peak resident size " << warm_hwm << " kB after " << WARM_UP_BYTES << " bytes of noise, " << soak_hwm
            << " kB (resident now " << soak_rss << " kB) after " << SOAK_BYTES << ": the reader keeps what it reads";
    }

    const std::optional<std::string> out = s.press(HOME);
    ASSERT_TRUE(out) << "the reader did not settle after Home";
    EXPECT_EQ(page_difference(s, 1), "") << "Home from top row " << top;

    s.type(ESC);
    EXPECT_EQ(how(s.wait_status()), "exit 0");
}

// ---------------------------------------------------------------------------
// Noise

TEST(Soak, NoiseLeavesTheReaderUpInStepAndItsPeakMemoryFlat) { soak(20261221, true); }

// Another stream, with the reader's heap as built: under the sanitizers,
// with the quarantine on, so that a use of freed memory shows.
TEST(Soak, OtherNoiseWithTheHeapAsBuiltLeavesTheReaderUpAndInStep) { soak(7041986, false); }

// ---------------------------------------------------------------------------
// Terminal replies arriving as input

// Answers a terminal sends to queries, or on its own (focus changes, a
// paste), that can reach a program as input.
struct Reply {
    const char* name;
    std::string bytes;
};
const std::vector<Reply> REPLIES = {
    {"cursor position report", "\x1b[12;40R"},
    {"device attributes", "\x1b[?1;2c"},
    {"secondary device attributes", "\x1b[>0;276;0c"},
    {"focus in", "\x1b[I"},
    {"focus out", "\x1b[O"},
};
const Reply PASTE = {"bracketed paste", "\x1b[200~hello\x1b[201~"};

TEST(Replies, TerminalRepliesAsInputWriteNothingAndKeysBehindThemStillWork) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.press(PGDN));  // mid-manual, so a reply taken as any move would show
    ASSERT_EQ(page_difference(s, 1 + PAGE), "");

    std::vector<Reply> each = REPLIES;
    each.push_back(PASTE);
    std::string all;
    for (const Reply& r : each) {
        SCOPED_TRACE(std::string(r.name) + " " + escaped(r.bytes));
        all += r.bytes;
        const std::optional<std::string> out = s.press(r.bytes);
        ASSERT_TRUE(out) << "the reader did not settle";
        EXPECT_EQ(escaped(*out), "") << "the reply is to be swallowed whole, writing nothing";
        EXPECT_EQ(page_difference(s, 1 + PAGE), "");
        ASSERT_FALSE(s.ended());
    }

    {
        SCOPED_TRACE("all of them in one write: " + escaped(all));
        const std::optional<std::string> out = s.press(all);
        ASSERT_TRUE(out) << "the reader did not settle";
        EXPECT_EQ(escaped(*out), "");
        EXPECT_EQ(page_difference(s, 1 + PAGE), "");
    }

    // Swallowed whole, they leave the decoder in step: a PgDn right behind
    // them, in the same write, is still PgDn.
    std::string replies_then_pgdn;
    for (const Reply& r : REPLIES) replies_then_pgdn += r.bytes;
    replies_then_pgdn += PGDN;
    {
        SCOPED_TRACE("PgDn in the same write behind " + escaped(replies_then_pgdn));
        ASSERT_TRUE(s.press(replies_then_pgdn)) << "the reader did not settle";
        EXPECT_EQ(page_difference(s, 1 + 2 * PAGE), "");
    }

    // The pasted text comes as five ignored keys; a PgDn typed after the
    // paste still moves. (Typed hard behind them, in the same write, it is
    // not counted on: the reader takes the code queued right behind a key
    // as part of it, so "o" would take PgDn's leading 0, as on DOS.)
    {
        SCOPED_TRACE("PgDn after the paste");
        const std::optional<std::string> out = s.press(PASTE.bytes);
        ASSERT_TRUE(out) << "the reader did not settle";
        EXPECT_EQ(escaped(*out), "");
        ASSERT_TRUE(s.press(PGDN)) << "the reader did not settle";
        EXPECT_EQ(page_difference(s, 1 + 3 * PAGE), "");
    }

    s.type(ESC);
    EXPECT_EQ(how(s.wait_status()), "exit 0");
}

}  // namespace
