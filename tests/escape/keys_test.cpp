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
    // The kitty keyboard protocol (flag 1): Esc at once, Alt, Ctrl and
    // Shift+Alt with a key, the keypad, F1..F4 as CSI P..S; each gives what
    // the key's legacy form gives.
    {"\x1b[27u", {27}}, {"\x1b[27;1u", {27}}, {"\x1b[27;3u", {27, 27}}, {"\x1b[27u\x1b[27u", {27, 27}},
    {"\x1b[120;3u", {0, 45}}, {"\x1b[120;4u", {0, 45}}, {"\x1b[49;3u", {0, 120}}, {"\x1b[91;3u", {0, 26}},
    {"\x1b[99;5u", {3}}, {"\x1b[92;5u", {28}}, {"\x1b[122;5u", {26}}, {"\x1b[108;5u", {12}},
    {"\x1b[91;5u", {27}}, {"\x1b[32;5u", {0, 3}}, {"\x1b[50;5u", {0, 3}}, {"\x1b[63;5u", {8}},
    {"\x1b[104;7u", {0, 14}}, {"\x1b[105;69u", {9}}, {"\x1b[233;3u", {130}}, {"\x1b[8364;5u", {}},
    {"\x1b[13;5u", {13}}, {"\x1b[9;3u", {0, 165}}, {"\x1b[127;3u", {0, 14}},
    {"\x1b[57399u", {'0'}}, {"\x1b[57408u", {'9'}}, {"\x1b[57414u", {13}}, {"\x1b[57416u", {','}},
    {"\x1b[57417u", {0, 75}}, {"\x1b[57419u", {0, 72}}, {"\x1b[57420;5u", {0, 145}}, {"\x1b[57421u", {0, 73}},
    {"\x1b[57422u", {0, 81}}, {"\x1b[57423u", {0, 71}}, {"\x1b[57424u", {0, 79}}, {"\x1b[57426u", {0, 83}},
    {"\x1b[57427u", {}}, {"\x1b[57428u", {}}, {"\x1b[P", {0, 59}}, {"\x1b[Q", {0, 60}}, {"\x1b[S", {0, 62}},
    {"\x1b[1;5P", {0, 94}}, {"\x1b[13~", {0, 61}}, {"\x1b[u", {}}, {"\x1b[1;2;3u", {}}, {"\x1b[55296u", {}},
    {"\x1b[1114112u", {}}, {"\x1b[27u" "q", {27, 'q'}},
    // the answers to its query and to the device attributes request
    {"\x1b[?0u", {}}, {"\x1b[?31u", {}}, {"\x1b[?62;1;2;6;7;8;9;15;18;21;22c", {}}, {"\x1b[?0u\x1b[?62;22cx", {'x'}},
    // UTF-8: code page 437 where it has the character, else nothing
    {"\xc3\xa9", {130}}, {"\xc3\xbc", {129}}, {"\xce\xb1", {224}}, {"\xe2\x89\xa5", {242}}, {"\xc2\xa0", {255}}, {"\xe2\x82\xac", {}}, {"\x80z", {'z'}}, {"\xc3z", {'z'}},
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

// Once the query is out, its answers say whether the terminal has the kitty
// keyboard protocol: its flags before the device attributes, or the
// attributes alone. Answers are noted whole, split anywhere, with keys
// around them, and never mistaken for keys; an Esc typed before them is
// the Esc key. Answers that came before the query, or with none asked,
// are not ours.
TEST(KeyDecoder, TheQuerysAnswersSayWhetherTheTerminalHasTheKeyProtocol) {
    using Answer = console::KeyProtocol::Answer;
    constexpr int NOT_ASKED = -1;
    struct Case {
        std::string bytes;
        Answer answer;
        Codes codes = {};     // of the keys around the answers
        int first_ours = 0;  // input bytes before the query, or NOT_ASKED
    };
    const Case cases[] = {
        {"", Answer::awaited},
        {"\x1b[?0u\x1b[?62;22c", Answer::present},
        {"\x1b[?1u\x1b[?1;2c", Answer::present},
        {"\x1b[?62;1;2;6;7;8;9;15;18;21;22c", Answer::absent},
        {"\x1b[?1;2c\x1b[?0u", Answer::absent},  // flags after the attributes: not the answer to ours
        {"\x1b[?0u", Answer::awaited},            // the attributes are still to come
        {"a\x1b[B\x1b[?0ub\x1b[?62c\x1b[A", Answer::present, {'a', 0, 80, 'b', 0, 72}},
        // What is not the answer leaves the question open.
        {"\x1b[0u\x1b[>0u\x1b[?0;1u\x1b[>1;4000;29c\x1b[?0$u\x1b[12;40R", Answer::awaited},
        // An Esc typed before the reader started, the answers right behind it.
        {"\x1b\x1b[?0u\x1b[?62;22c", Answer::present, {27}},
        {"\x1b\x1b[?62;22c", Answer::absent, {27}},
        {"\x1b\x1b[>1;4000;29c", Answer::awaited, {27}},
        // Typed, or left by another program, before the query went out.
        {"\x1b[?1u\x1b[?62c", Answer::absent, {}, 5},
        {"\x1b[?1u\x1b[?62c\x1b[?0u\x1b[?62c", Answer::present, {}, 11},
        {"\x1b[?1u\x1b[?62c", Answer::not_asked, {}, NOT_ASKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.bytes));
        for (std::size_t k = 0; k <= c.bytes.size(); ++k) {
            KeyDecoder d;
            if (c.first_ours != NOT_ASKED) d.protocol().asked(0, static_cast<std::uint64_t>(c.first_ours));
            KeyDecoder::Codes out;
            for (std::size_t i = 0; i < c.bytes.size(); ++i) d.feed(static_cast<std::uint8_t>(c.bytes[i]), i < k ? 0 : 40, out);
            d.expire(40 + ESC_TIMEOUT_MS, out);
            EXPECT_EQ(d.protocol().answer(), c.answer) << "split at " << k;
            EXPECT_EQ(Codes(out.begin(), out.end()), c.codes) << "split at " << k;
        }
    }
}

// Where the terminal maps Enter's CR to LF, a LF is Enter; elsewhere LF
// is Ctrl-J, as it was sent.
TEST(KeyDecoder, ALineFeedIsEnterWhereTheTerminalMakesEntersCrOne) {
    for (bool mapped : {false, true}) {
        KeyDecoder d;
        d.set_enter_from_line_feed(mapped);
        KeyDecoder::Codes out;
        for (char c : std::string("\n\r\x1b[106;5u")) d.feed(static_cast<std::uint8_t>(c), 0, out);
        EXPECT_EQ(Codes(out.begin(), out.end()), (Codes{mapped ? 13 : 10, 13, 10})) << "mapped: " << mapped;
    }
}

// Under the protocol the terminal sends its signal keys as key codes and
// raises no signal: those the terminal's modes name are noted as signal
// keys and give no code; with none named (ISIG off), they are keys.
TEST(KeyDecoder, SignalKeysInTheKeyProtocolAreNotedNotQueued) {
    struct Case {
        const char* name;
        std::uint8_t intr, quit, susp;
        std::string bytes;
        unsigned signals;
        Codes codes;
    };
    const Case cases[] = {
        {"Ctrl-C", 3, 28, 26, "\x1b[99;5u", console::SIGNAL_KEY_INTERRUPT, {}},
        {"Ctrl-\\", 3, 28, 26, "\x1b[92;5u", console::SIGNAL_KEY_QUIT, {}},
        {"Ctrl-Z", 3, 28, 26, "\x1b[122;5u", console::SIGNAL_KEY_SUSPEND, {}},
        {"Ctrl-Alt-C, Caps Lock on", 3, 28, 26, "\x1b[99;71u", console::SIGNAL_KEY_INTERRUPT, {}},
        {"Ctrl-C among keys", 3, 28, 26, "x\x1b[99;5uy", console::SIGNAL_KEY_INTERRUPT, {'x', 'y'}},
        {"none named: ISIG off", 0, 0, 0, "\x1b[99;5u\x1b[92;5u\x1b[122;5u", 0, {3, 28, 26}},
        {"stty intr ^X", 24, 28, 26, "\x1b[99;5u\x1b[120;5u", console::SIGNAL_KEY_INTERRUPT, {3}},
        {"a legacy Ctrl-C byte is the tty's to signal", 3, 28, 26, "\x03", 0, {3}},
        {"a plain c", 3, 28, 26, "\x1b[99u", 0, {'c'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder d;
        d.set_signal_chars(c.intr, c.quit, c.susp);
        KeyDecoder::Codes out;
        for (char ch : c.bytes) d.feed(static_cast<std::uint8_t>(ch), 0, out);
        EXPECT_EQ(d.take_signal_keys(), c.signals);
        EXPECT_EQ(d.take_signal_keys(), 0u) << "noted once";
        EXPECT_EQ(Codes(out.begin(), out.end()), c.codes);
    }
}
