// The key decoder: every form of each key, fed whole, split at every byte,
// and with a pause longer than the Esc timeout at every split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/escape/keys.h"

using console::ESC_TIMEOUT_MS;
using console::KeyDecoder;
using Codes = std::vector<int>;

namespace {

// Feeds the pieces with the given pause before each piece after the first,
// then lets enough quiet time pass for anything pending to settle.
Codes decode(const std::vector<std::string>& pieces, int pause_ms) {
    KeyDecoder d;
    KeyDecoder::Codes out;
    std::int64_t t = 1000;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) t += pause_ms;
        for (char c : pieces[i]) d.feed(static_cast<std::uint8_t>(c), t, out);
    }
    d.expire(t + ESC_TIMEOUT_MS, out);
    EXPECT_EQ(d.pending_bytes(), 0);
    return Codes(out.begin(), out.end());
}

Codes decode(const std::string& bytes) { return decode({bytes}, 0); }

struct Case {
    std::string bytes;
    Codes codes;
};

const Case CASES[] = {
    // ordinary keys
    {"a", {'a'}}, {"P", {80}}, {"H", {72}}, {"\r", {13}}, {"\t", {9}}, {"\x7f", {8}},
    {std::string(1, '\0'), {0, 3}}, {"\x01", {1}},
    // arrows, normal and application cursor modes
    {"\x1b[A", {0, 72}}, {"\x1bOA", {0, 72}}, {"\x1b[B", {0, 80}}, {"\x1bOB", {0, 80}},
    {"\x1b[C", {0, 77}}, {"\x1b[D", {0, 75}}, {"\x1bOD", {0, 75}},
    // Home and End in each terminal's form
    {"\x1b[H", {0, 71}}, {"\x1bOH", {0, 71}}, {"\x1b[1~", {0, 71}}, {"\x1b[7~", {0, 71}},
    {"\x1b[F", {0, 79}}, {"\x1bOF", {0, 79}}, {"\x1b[4~", {0, 79}}, {"\x1b[8~", {0, 79}},
    {"\x1b[5~", {0, 73}}, {"\x1b[6~", {0, 81}}, {"\x1b[2~", {0, 82}}, {"\x1b[3~", {0, 83}},
    // function keys: xterm, VT220, Linux console
    {"\x1bOP", {0, 59}}, {"\x1bOS", {0, 62}}, {"\x1b[11~", {0, 59}}, {"\x1b[[A", {0, 59}},
    {"\x1b[[E", {0, 63}}, {"\x1b[15~", {0, 63}}, {"\x1b[21~", {0, 68}}, {"\x1b[23~", {0, 133}},
    {"\x1b[24~", {0, 134}},
    // rxvt's Shift+F3..F10: the key and its Shift together.
    {"\x1b[25~", {0, 86}}, {"\x1b[26~", {0, 87}}, {"\x1b[34~", {0, 93}},
    // modified keys, xterm and rxvt forms
    {"\x1b[1;5A", {0, 141}}, {"\x1b[1;3B", {0, 160}}, {"\x1b[1;2A", {0, 72}}, {"\x1b[1;5H", {0, 119}},
    {"\x1b[5;5~", {0, 132}}, {"\x1b[6;3~", {0, 161}}, {"\x1b[1;2P", {0, 84}}, {"\x1b[15;5~", {0, 98}},
    {"\x1b[24;3~", {0, 140}}, {"\x1bO5A", {0, 141}}, {"\x1b[5^", {0, 132}}, {"\x1b[5$", {0, 73}},
    {"\x1b[8@", {0, 117}}, {"\x1bOa", {0, 141}}, {"\x1b[a", {0, 72}}, {"\x1b[Z", {0, 15}},
    {"\x1b\x1b[A", {0, 152}}, {"\x1bOp", {'0'}}, {"\x1bOM", {13}},
    // Alt with a key: its DOS code, or nothing where DOS has none
    {"\x1bx", {0, 45}}, {"\x1bH", {0, 35}}, {"\x1b" "1", {0, 120}},
    {"\x1b\r", {0, 28}}, {"\x1b!", {}}, {"\x1b[", {0, 26}}, {"\x1bO", {0, 24}},
    // Esc itself, once quiet
    {"\x1b", {27}}, {"\x1b\x1b", {27, 27}},
    // terminal replies and unknown sequences vanish whole, tails included
    {"\x1b[12;40R", {}}, {"\x1b[?1;2c", {}}, {"\x1b[>0;276;0c", {}}, {"\x1b[I", {}}, {"\x1b[O", {}},
    {"\x1b[200~", {}}, {"\x1b[99~", {}}, {"\x1b[1;2;3;4;5A", {}}, {"\x1b[1 q", {}}, {"\x1b[[Z", {}},
    {"\x1b[?1;2cA", {'A'}}, {"\x1b[5", {}},
    // a private marker or an intermediate byte makes any sequence unknown
    {"\x1b[?A", {}}, {"\x1b[ B", {}}, {"\x1b[>5~", {}}, {"\x1b[1;2 H", {}}, {"\x1bO?P", {}},
    {"\x1b]11;rgb:0000/0000/0000\x07x", {'x'}}, {"\x1b]0;a title\x1b\\x", {'x'}}, {"\x1bP>|xterm(390)\x1b\\", {}},
    {"\x1b]52;c;\x1b[A", {0, 72}}, {"\x1b]", {0, 27}}, {"\x1bP", {0, 25}}, {"\x1b_", {}},
    // a control byte cuts a sequence off and is read afresh
    {"\x1b[5\x1b[6~", {0, 81}}, {"\x1b[1\r", {13}},
    // UTF-8: code page 437 where it has the character, else nothing
    {"\xc3\xa9", {130}}, {"\xc3\xbc", {129}}, {"\xe2\x82\xac", {}}, {"\x80z", {'z'}}, {"\xc3z", {'z'}},
};

std::string show(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) s += c == 0x1b ? std::string("\\e") : c < 32 || c > 126 ? "\\x" + std::to_string(c) : std::string(1, c);
    return s;
}

}  // namespace

TEST(KeyDecoder, EveryFormFedWholeAndSplitAtEveryByte) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(show(c.bytes));
        EXPECT_EQ(decode(c.bytes), c.codes);
        for (std::size_t k = 1; k < c.bytes.size(); ++k)
            EXPECT_EQ(decode({c.bytes.substr(0, k), c.bytes.substr(k)}, ESC_TIMEOUT_MS - 1), c.codes) << "split at " << k;
    }
}

TEST(KeyDecoder, APauseOverTheTimeoutEndsWhatCameBefore) {
    // Whatever the split, a pause longer than the timeout decodes the two
    // halves as if each had come alone.
    for (const Case& c : CASES) {
        for (std::size_t k = 1; k < c.bytes.size(); ++k) {
            SCOPED_TRACE(show(c.bytes) + " split at " + std::to_string(k));
            Codes want = decode(c.bytes.substr(0, k));
            Codes tail = decode(c.bytes.substr(k));
            want.insert(want.end(), tail.begin(), tail.end());
            EXPECT_EQ(decode({c.bytes.substr(0, k), c.bytes.substr(k)}, ESC_TIMEOUT_MS), want);
        }
    }
}

TEST(KeyDecoder, LoneEscWaitsForQuietAndKeysBehindItAreNotLost) {
    KeyDecoder d;
    KeyDecoder::Codes out;
    d.feed(0x1b, 0, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(d.wait_ms(10), ESC_TIMEOUT_MS - 10);
    d.expire(ESC_TIMEOUT_MS - 1, out);
    EXPECT_TRUE(out.empty());
    d.expire(ESC_TIMEOUT_MS, out);
    EXPECT_EQ(out, KeyDecoder::Codes{27});
    EXPECT_EQ(d.wait_ms(100), -1);

    out.clear();
    d.feed('q', 200, out);   // an ordinary key, then Esc at end of input
    d.feed(0x1b, 201, out);
    d.finish(out);
    EXPECT_EQ(out, (KeyDecoder::Codes{'q', 27}));
}

TEST(KeyDecoder, HoldsABoundedNumberOfBytesForAnOverlongSequence) {
    KeyDecoder d;
    KeyDecoder::Codes out;
    d.feed(0x1b, 0, out);
    d.feed('[', 0, out);
    for (int i = 0; i < 10000; ++i) {
        d.feed(static_cast<std::uint8_t>('0' + i % 10), 0, out);
        ASSERT_LE(d.pending_bytes(), 64);
    }
    d.feed('A', 0, out);
    d.feed('x', 0, out);
    EXPECT_EQ(out, KeyDecoder::Codes{'x'});
}
