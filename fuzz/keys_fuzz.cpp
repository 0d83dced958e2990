// libFuzzer target for console::KeyDecoder: arbitrary bytes with arbitrary
// pauses between them, known keys and the answers to the kitty keyboard
// protocol's query sent after the garbage, under the signal characters
// the terminal's modes may name.
//
// Input format (every byte string is valid):
//   0xFE b, b <= 200   a pause of b ms (odd b: the host also calls expire()
//                      when the pause ends, as a poll timeout would)
//   0xFD b, b < 0xC0   a pause of more than ESC_TIMEOUT_MS, then the known
//                      key KEYS[b % N], checked to decode as exactly its codes
//   0xFC b, b < 0xC0   a pause of more than ESC_TIMEOUT_MS, the query goes
//                      out, then ANSWERS[b % N] comes, cut in two after
//                      byte (b / N) % (length + 1) with a pause shorter than
//                      the timeout; checked for its codes and what it says
//   0xFB b, b < 0xC0   the terminal's modes change (as stty would change
//                      them): its signal characters become
//                      SIGNAL_SETS[b % N], and it maps Enter's CR to LF
//                      where (b / N) is odd; a run starts with the usual
//                      ^C, ^\ and ^Z and no such mapping
//   anything else      a byte of the terminal's input; a marker not
//                      followed by a byte of its range is such a byte too
// Bytes between markers arrive together (one read, one timestamp).
//
// Checks (abort on any broken one):
//   - at most 64 bytes are ever pending, and wait_ms() agrees with
//     pending_bytes() and settles everything when waited out;
//   - one byte yields at most 2 codes, plus 2 from settling what was
//     pending when it arrives late; expire() and finish() at most 2;
//   - no extended-key lead 0 is left without its scan code at the end of a
//     read, after expire() or after finish(), and no scan code is 0 (the
//     terminal hands each read's codes to the viewer in one push, so a pair
//     split across pushes would make the viewer read the lead alone);
//   - only keys whose character the terminal names are ever taken as
//     signal keys;
//   - a known key after any garbage and a pause of more than
//     ESC_TIMEOUT_MS decodes as exactly that key's codes, or as its signal
//     where it types a signal character, whether or not expire() ran in
//     the pause (without it, feed() settles the garbage first, emitting
//     the same codes expire() would have);
//   - the same for a known answer, which also leaves the protocol's answer
//     as it says; nothing before the query is taken as its answer, no
//     answer at all is taken where none was asked, and once answered the
//     answer stays until the next query;
//   - after finish() nothing is pending.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/escape/keys.h"
#define QDOC_FUZZ_NAME "keys_fuzz"
#include "fuzz/check.h"

namespace {

using console::ESC_TIMEOUT_MS;
using console::KeyDecoder;
using Answer = console::KeyProtocol::Answer;
using Codes = KeyDecoder::Codes;

struct KnownKey {
    const char* bytes;  // as a terminal sends it
    std::size_t length;
    std::vector<std::uint8_t> codes;  // the DOS codes
    // The character the key types in the kitty keyboard protocol's form, as
    // its legacy form would send it: where the terminal names it a signal
    // character, the key is that signal and gives no code. 0: no such key.
    std::uint8_t typed = 0;
};

#define KEY(s, ...) KnownKey{s, sizeof(s) - 1, {__VA_ARGS__}}
#define TYPED(s, ch, ...) KnownKey{s, sizeof(s) - 1, {__VA_ARGS__}, ch}

// DOS scan codes as BIOS int 16h reports them, for the forms xterm, VTE,
// rxvt, the Linux console and the kitty keyboard protocol (flag 1) send.
// New keys go at the end: the seeds pick keys by their place here.
const KnownKey KEYS[] = {
    KEY("\x1b[A", 0, 72),      // Up, cursor mode
    KEY("\x1b[B", 0, 80),      // Down
    KEY("\x1b[C", 0, 77),      // Right
    KEY("\x1b[D", 0, 75),      // Left
    KEY("\x1bOA", 0, 72),      // Up, application cursor mode
    KEY("\x1bOB", 0, 80),      // Down, application mode
    KEY("\x1b[5~", 0, 73),     // PgUp
    KEY("\x1b[6~", 0, 81),     // PgDn
    KEY("\x1b[H", 0, 71),      // Home
    KEY("\x1b[F", 0, 79),      // End
    KEY("\x1bOH", 0, 71),      // Home, application mode
    KEY("\x1bOF", 0, 79),      // End, application mode
    KEY("\x1b[1~", 0, 71),     // Home, VT220 / Linux console
    KEY("\x1b[4~", 0, 79),     // End, VT220 / Linux console
    KEY("\x1b[7~", 0, 71),     // Home, rxvt
    KEY("\x1b[8~", 0, 79),     // End, rxvt
    KEY("\x1b[2~", 0, 82),     // Insert
    KEY("\x1b[3~", 0, 83),     // Delete
    KEY("\x1bOP", 0, 59),      // F1
    KEY("\x1b[[A", 0, 59),     // F1, Linux console
    KEY("\x1b[15~", 0, 63),    // F5
    KEY("\x1b[21~", 0, 68),    // F10
    KEY("\x1b[23~", 0, 133),   // F11
    KEY("\x1b[24~", 0, 134),   // F12
    KEY("\x1b[1;5A", 0, 141),  // Ctrl+Up
    KEY("\x1b[1;5B", 0, 145),  // Ctrl+Down
    KEY("\x1b[1;3A", 0, 152),  // Alt+Up
    KEY("\x1b[1;5H", 0, 119),  // Ctrl+Home
    KEY("\x1b[1;5F", 0, 117),  // Ctrl+End
    KEY("\x1b[5;5~", 0, 132),  // Ctrl+PgUp
    KEY("\x1b[6;5~", 0, 118),  // Ctrl+PgDn
    KEY("\x1b[Z", 0, 15),      // Shift+Tab
    KEY("\x1bx", 0, 45),       // Alt+X
    KEY("\x1b\x1b[A", 0, 152), // Alt+Up, Meta prefix
    KEY("a", 97),
    KEY("Q", 81),
    KEY(" ", 32),
    KEY("~", 126),
    KEY("\r", 13),             // Enter
    KEY("\t", 9),              // Tab
    KEY("\x7f", 8),            // Backspace
    KEY("\x03", 3),            // Ctrl+C as a byte: the tty's to signal, a key here
    KEY("\xc3\xa9", 130),      // e acute, code page 437
    KEY("\xc3\xbc", 129),      // u umlaut
    KEY("\xc3\x87", 128),      // C cedilla
    KEY("\x1b", 27),           // Esc: settles after ESC_TIMEOUT_MS
    // Legacy forms of the other arrows and modifiers.
    KEY("\x1bOC", 0, 77),      // Right, application mode
    KEY("\x1bOD", 0, 75),      // Left, application mode
    KEY("\x1b[1;5C", 0, 116),  // Ctrl+Right
    KEY("\x1b[1;5D", 0, 115),  // Ctrl+Left
    KEY("\x1bO5A", 0, 141),    // Ctrl+Up, SS3 with a lone modifier
    KEY("\x1b[a", 0, 72),      // Shift+Up, rxvt
    KEY("\x1bOa", 0, 141),     // Ctrl+Up, rxvt
    KEY("\x1b[5^", 0, 132),    // Ctrl+PgUp, rxvt
    KEY("\x1b[6$", 0, 81),     // Shift+PgDn, rxvt
    KEY("\x1b[8@", 0, 117),    // Ctrl+Shift+End, rxvt
    KEY("\x1b[25~", 0, 86),    // Shift+F3, rxvt
    // The kitty keyboard protocol. Esc at once, in every form it takes.
    KEY("\x1b[27u", 27),
    KEY("\x1b[27;1u", 27),
    KEY("\x1b[27;5u", 27),     // Ctrl+Esc
    KEY("\x1b[27;3u", 27, 27), // Alt+Esc: ESC ESC, the Esc key twice
    KEY("\x1b[27;129u", 27),   // Num Lock on
    KEY("\x1b[27;65u", 27),    // Caps Lock on
    // Arrows, Home, End, PgUp and PgDn: the legacy letters and numbers,
    // with xterm's modifier, whose Super, Hyper, Meta, Caps Lock and Num
    // Lock bits change nothing.
    KEY("\x1b[1;2A", 0, 72),   // Shift+Up
    KEY("\x1b[1;3B", 0, 160),  // Alt+Down
    KEY("\x1b[1;3C", 0, 157),  // Alt+Right
    KEY("\x1b[1;3D", 0, 155),  // Alt+Left
    KEY("\x1b[1;6A", 0, 141),  // Ctrl+Shift+Up
    KEY("\x1b[1;7B", 0, 160),  // Ctrl+Alt+Down: Alt wins
    KEY("\x1b[1;9A", 0, 72),   // Super+Up
    KEY("\x1b[1;69B", 0, 145), // Ctrl+Down, Caps Lock on
    KEY("\x1b[1;129D", 0, 75), // Left, Num Lock on
    KEY("\x1b[1;3H", 0, 151),  // Alt+Home
    KEY("\x1b[1;3F", 0, 159),  // Alt+End
    KEY("\x1b[1;2H", 0, 71),   // Shift+Home
    KEY("\x1b[1;2F", 0, 79),   // Shift+End
    KEY("\x1b[5;2~", 0, 73),   // Shift+PgUp
    KEY("\x1b[5;3~", 0, 153),  // Alt+PgUp
    KEY("\x1b[6;3~", 0, 161),  // Alt+PgDn
    KEY("\x1b[6;69~", 0, 118), // Ctrl+PgDn, Caps Lock on
    KEY("\x1b[3;5~", 0, 147),  // Ctrl+Delete
    // The keypad with Num Lock off: its own codes.
    KEY("\x1b[57417u", 0, 75),      // Left
    KEY("\x1b[57418u", 0, 77),      // Right
    KEY("\x1b[57419u", 0, 72),      // Up
    KEY("\x1b[57420u", 0, 80),      // Down
    KEY("\x1b[57421u", 0, 73),      // PgUp
    KEY("\x1b[57422u", 0, 81),      // PgDn
    KEY("\x1b[57423u", 0, 71),      // Home
    KEY("\x1b[57424u", 0, 79),      // End
    KEY("\x1b[57425u", 0, 82),      // Insert
    KEY("\x1b[57426u", 0, 83),      // Delete
    KEY("\x1b[57420;5u", 0, 145),   // Ctrl+Down
    KEY("\x1b[57423;5u", 0, 119),   // Ctrl+Home
    KEY("\x1b[57424;3u", 0, 159),   // Alt+End
    KEY("\x1b[57421;3u", 0, 153),   // Alt+PgUp
    KEY("\x1b[57422;2u", 0, 81),    // Shift+PgDn
    KEY("\x1b[57427u"),             // Begin, the keypad's 5: no code
    // ... and with Num Lock on: what it types.
    KEY("\x1b[57399u", '0'),
    KEY("\x1b[57408u", '9'),
    KEY("\x1b[57409u", '.'),
    KEY("\x1b[57414u", 13),         // Enter
    // F1..F4 (F3 as CSI 13 ~, as CSI R is a cursor report).
    KEY("\x1b[P", 0, 59),
    KEY("\x1b[Q", 0, 60),
    KEY("\x1b[13~", 0, 61),
    KEY("\x1b[S", 0, 62),
    KEY("\x1b[1;2P", 0, 84),   // Shift+F1
    KEY("\x1b[1;5Q", 0, 95),   // Ctrl+F2
    KEY("\x1b[13;3~", 0, 106), // Alt+F3
    // Keys that type: Alt gives its DOS code, Ctrl the control byte.
    KEY("\x1b[120;3u", 0, 45),  // Alt+X
    KEY("\x1b[97;4u", 0, 30),   // Alt+Shift+A
    KEY("\x1b[49;3u", 0, 120),  // Alt+1
    KEY("\x1b[233;3u", 130),    // Alt+e acute: the character
    KEY("\x1b[13;2u", 13),      // Shift+Enter
    KEY("\x1b[9;3u", 0, 165),   // Alt+Tab
    KEY("\x1b[32;5u", 0, 3),    // Ctrl+Space, the NUL key
    KEY("\x1b[99u", 'c'),
    KEY("\x1b[8364;5u"),        // Ctrl+Euro sign: code page 437 has none
    KEY("\x1b[106;5u", 10),     // Ctrl-J: a LF, never Enter
    KEY("\n", 10),              // Ctrl-J, or Enter where the terminal maps its CR to LF
    KEY("\x1bOM", 13),          // the keypad's Enter, application mode
    KEY("\x1bOp", '0'),         // the keypad's 0, application mode
    KEY("\x1bOj", '*'),
    // Ctrl with the keys whose bytes stty may name: signals where named.
    TYPED("\x1b[99;5u", 3, 3),       // Ctrl-C
    TYPED("\x1b[92;5u", 28, 28),     // Ctrl+Backslash
    TYPED("\x1b[122;5u", 26, 26),    // Ctrl-Z
    TYPED("\x1b[99;71u", 3),         // Ctrl+Alt-C, Caps Lock on: no DOS code
    TYPED("\x1b[120;5u", 24, 24),    // Ctrl-X
    TYPED("\x1b[108;5u", 12, 12),    // Ctrl-L
    TYPED("\x1b[127;3u", 127, 0, 14),  // Alt+Backspace: the DEL byte under it
    TYPED("\x1b[52;5u", 28, 28),     // Ctrl-4, which xterm sends as Ctrl+Backslash
    TYPED("\x1b[90;6u", 26, 26),     // Ctrl+Shift-Z
};
constexpr std::size_t KEY_COUNT = sizeof KEYS / sizeof KEYS[0];
static_assert(KEY_COUNT <= 0xC0, "a 0xFD marker's argument reaches every key");

// The answers to the query (KeyProtocol::QUERY: the flags, then device
// attributes), with what they leave the answer as and the codes of the
// keys among them. New answers go at the end: the seeds pick them by place.
struct KnownAnswer {
    const char* bytes;
    std::size_t length;
    Answer answer;
    std::vector<std::uint8_t> codes;
};

#define ANSWER(s, a, ...) KnownAnswer{s, sizeof(s) - 1, Answer::a, {__VA_ARGS__}}

const KnownAnswer ANSWERS[] = {
    ANSWER("\x1b[?0u\x1b[?62;22c", present),  // kitty
    ANSWER("\x1b[?1u\x1b[?1;2c", present),    // the flag already on
    ANSWER("\x1b[?31u\x1b[?62;1;2;6;7;8;9;15;18;21;22c", present),
    ANSWER("\x1b[?1u\x1b[?1u\x1b[?62c", present),
    ANSWER("\x1b[?62;22c", absent),  // no protocol: device attributes alone
    ANSWER("\x1b[?1;2c", absent),
    ANSWER("\x1b[?65;1;9c", absent),
    ANSWER("\x1b[?62c\x1b[?0u", absent),   // flags after the attributes are not ours
    // Not the flags: too many parameters, two, an intermediate, no marker.
    ANSWER("\x1b[?1;2;3;4;5u\x1b[?62c", absent),
    ANSWER("\x1b[?0;1u\x1b[?62c", absent),
    ANSWER("\x1b[?0$u\x1b[?62c", absent),
    ANSWER("\x1b[0u\x1b[?62c", absent),
    ANSWER("\x1b[?0u", awaited),           // the attributes still to come
    ANSWER("\x1b[>1;4000;29c", awaited),   // secondary attributes are not the answer
    ANSWER("\x1b[?62$c", awaited),
    ANSWER("\x1b[12;40R", awaited),
    // An Esc typed before the answers came is the Esc key.
    ANSWER("\x1b\x1b[?0u\x1b[?62;22c", present, 27),
    ANSWER("\x1b\x1b[?62;22c", absent, 27),
    ANSWER("\x1b\x1b[>1;4000;29c", awaited, 27),
    // Keys typed among the answers are keys.
    ANSWER("a\x1b[?0u\x1b[B\x1b[?62cb", present, 'a', 0, 80, 'b'),
    ANSWER("\x1b[27u\x1b[?0u\x1b[?62c\x1b[27u", present, 27, 27),
    ANSWER("\x1b[?62c\x1b[?62c", absent),
};
constexpr std::size_t ANSWER_COUNT = sizeof ANSWERS / sizeof ANSWERS[0];
static_assert(ANSWER_COUNT <= 0xC0, "a 0xFC marker's argument reaches every answer");

// Signal characters (INTR, QUIT, SUSP) as stty may set them; 0 is none.
struct SignalChars {
    std::uint8_t chars[3];
};
const SignalChars SIGNAL_SETS[] = {
    {{3, 28, 26}},   // the usual ^C, ^\ and ^Z
    {{0, 0, 0}},     // stty -isig
    {{24, 28, 26}},  // stty intr ^X
    {{3, 0, 0}},     // stty quit undef susp undef
    {{127, 28, 26}}, // stty intr ^?
};
constexpr std::size_t SIGNAL_SET_COUNT = sizeof SIGNAL_SETS / sizeof SIGNAL_SETS[0];

void print_codes(const char* what, const Codes& codes) {
    std::fprintf(stderr, "%s", what);
    for (std::uint8_t c : codes) std::fprintf(stderr, " %d", c);
    std::fprintf(stderr, "\n");
}

// Follows the code stream: whether an extended-key lead is waiting for its
// scan code.
struct PairState {
    bool lead_open = false;
    void take(const Codes& codes, std::size_t from) {
        for (std::size_t i = from; i < codes.size(); ++i) {
            if (lead_open) {
                CHECK(codes[i] != 0);  // a scan code, never a second lead
                lead_open = false;
            } else if (codes[i] == 0) {
                lead_open = true;
            }
        }
    }
};

struct Run {
    KeyDecoder decoder;
    std::int64_t now = 1'000'000'000'000;  // an arbitrary monotonic clock
    std::int64_t last_feed = -1;
    Codes codes;  // everything emitted, in order
    PairState pairs;
    SignalChars signal_chars = SIGNAL_SETS[0];
    unsigned signals = 0;  // signal keys taken since the last look
    Answer answer = Answer::not_asked;

    Run() { set_signal_chars(SIGNAL_SETS[0]); }

    bool enter_from_line_feed = false;

    void set_signal_chars(const SignalChars& s) {
        signal_chars = s;
        decoder.set_signal_chars(s.chars[0], s.chars[1], s.chars[2]);
    }
    void set_enter_from_line_feed(bool on) {
        enter_from_line_feed = on;
        decoder.set_enter_from_line_feed(on);
    }

    // The signal keys the decoder noted, as the host takes them after
    // every read; only those whose character is named.
    void take_signals() {
        const unsigned keys = decoder.take_signal_keys();
        for (int i = 0; i < 3; ++i)
            if (keys & (1U << i)) CHECK(signal_chars.chars[i] != 0);
        CHECK((keys & ~7U) == 0);
        signals |= keys;
    }

    // What the protocol's answer may do: nothing where none was asked,
    // nothing more once answered.
    void check_answer() {
        const Answer now_answer = decoder.protocol().answer();
        if (answer != Answer::awaited) CHECK(now_answer == answer);
        answer = now_answer;
    }

    void check_pending() {
        const int pending = decoder.pending_bytes();
        CHECK(pending >= 0 && pending <= 64);
        const int wait = decoder.wait_ms(now);
        if (pending == 0) CHECK(wait == -1);
        else CHECK(wait >= 0 && wait <= ESC_TIMEOUT_MS);
        take_signals();
        check_answer();
    }

    void feed(std::uint8_t byte) {
        const std::size_t before = codes.size();
        const bool late = last_feed >= 0 && now != last_feed;
        decoder.feed(byte, now, codes);
        last_feed = now;
        const std::size_t n = codes.size() - before;
        CHECK(n <= (late ? 4u : 2u));
        pairs.take(codes, before);
        check_pending();
    }

    void expire() {
        const std::size_t before = codes.size();
        decoder.expire(now, codes);
        CHECK(codes.size() - before <= 2);
        pairs.take(codes, before);
        CHECK(!pairs.lead_open);
        check_pending();
    }

    // The end of one read: everything it yields goes to the viewer now.
    void end_read() { CHECK(!pairs.lead_open); }

    void pause(int ms, bool with_expire) {
        end_read();
        const int wait = decoder.wait_ms(now);
        now += ms;
        if (with_expire) {
            expire();
            // Waited out: nothing can be pending any longer.
            if (wait >= 0 && ms >= wait) CHECK(decoder.pending_bytes() == 0);
        }
    }

    void finish() {
        end_read();
        const std::size_t before = codes.size();
        decoder.finish(codes);
        CHECK(codes.size() - before <= 2);
        pairs.take(codes, before);
        CHECK(!pairs.lead_open);  // the stream never ends on a lone lead
        CHECK(decoder.pending_bytes() == 0);
        CHECK(decoder.wait_ms(now) == -1);
        take_signals();
    }

    // Sends known bytes after a pause of more than ESC_TIMEOUT_MS, cut in
    // two after byte split (no cut at 0 or length) with a pause shorter
    // than the timeout; ask: the query goes out at the end of the pause.
    // Checks they decode as want, give the signal keys want_signals, and
    // do so whether or not expire() ran in the pause. Returns the decoder
    // as it would be had expire() not run.
    KeyDecoder known(const char* bytes, std::size_t length, const Codes& want, unsigned want_signals,
                     int pause_ms, std::size_t split, bool ask) {
        end_read();
        now += pause_ms;
        const std::int64_t cut_ms = ESC_TIMEOUT_MS - 1;
        auto query_out = [&](KeyDecoder& d) {
            if (!ask) return;
            d.protocol().ask_with_first_frame();
            d.protocol().asked(now, d.bytes_fed());
        };

        // Without expire() in the pause: the first byte settles the garbage.
        KeyDecoder plain = decoder;
        Codes plain_codes;
        query_out(plain);
        for (std::size_t i = 0; i < length; ++i)
            plain.feed(static_cast<std::uint8_t>(bytes[i]), i < split ? now : now + cut_ms, plain_codes);

        // With expire(): the garbage settled first, then only these bytes.
        const std::size_t settled_from = codes.size();
        expire();
        CHECK(decoder.pending_bytes() == 0);
        const Codes settled(codes.begin() + static_cast<std::ptrdiff_t>(settled_from), codes.end());
        take_signals();
        const unsigned signals_before = signals;
        signals = 0;
        query_out(decoder);
        answer = decoder.protocol().answer();
        const std::size_t key_from = codes.size();
        for (std::size_t i = 0; i < length; ++i) {
            if (i == split) now += cut_ms;
            feed(static_cast<std::uint8_t>(bytes[i]));
        }
        const bool lone_esc = length == 1 && bytes[0] == '\x1b';
        if (lone_esc) {
            // Still pending just before the timeout, the Esc key at it.
            CHECK(decoder.pending_bytes() == 1);
            CHECK(decoder.wait_ms(now) == ESC_TIMEOUT_MS);
            Codes early;
            decoder.expire(now + ESC_TIMEOUT_MS - 1, early);
            CHECK(early.empty());
            CHECK(decoder.pending_bytes() == 1);
            now += ESC_TIMEOUT_MS;
            expire();
            plain.expire(now, plain_codes);
        } else {
            CHECK(decoder.pending_bytes() == 0);
        }
        end_read();
        const Codes got(codes.begin() + static_cast<std::ptrdiff_t>(key_from), codes.end());
        if (got != want || signals != want_signals) {
            std::fprintf(stderr, "%.*s: signals %u, want %u\n", static_cast<int>(length - (bytes[0] == '\x1b')),
                         bytes + (bytes[0] == '\x1b'), signals, want_signals);
            print_codes("got", got);
            print_codes("want", want);
            fail("known bytes after a pause did not decode as their codes and signals");
        }
        signals |= signals_before;
        Codes want_plain = settled;
        want_plain.insert(want_plain.end(), want.begin(), want.end());
        if (plain_codes != want_plain) fail("known bytes without expire() in the pause decoded differently");
        CHECK(plain.pending_bytes() == 0);
        CHECK(plain.take_signal_keys() == want_signals);
        return plain;
    }

    void known_key(const KnownKey& key, int pause_ms) {
        Codes want = key.codes;
        unsigned want_signals = 0;
        for (int i = 0; i < 3 && key.typed; ++i) {
            if (signal_chars.chars[i] == key.typed) {
                want.clear();
                want_signals = 1U << i;
                break;
            }
        }
        if (enter_from_line_feed && key.length == 1 && key.bytes[0] == '\n') want = {13};
        known(key.bytes, key.length, want, want_signals, pause_ms, key.length, false);
    }

    void known_answer(const KnownAnswer& a, int pause_ms, std::size_t split) {
        const KeyDecoder plain = known(a.bytes, a.length, a.codes, 0, pause_ms, split, true);
        if (decoder.protocol().answer() != a.answer || plain.protocol().answer() != a.answer)
            fail("a known answer did not leave the answer it gives");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t b = data[i];
        const bool has_arg = i + 1 < size;
        const std::uint8_t arg = has_arg ? data[i + 1] : 0;
        // 51 to 250 ms, so past the timeout in every case.
        const int long_pause = ESC_TIMEOUT_MS + 1 + (arg * 7) % 200;
        if (b == 0xFE && has_arg && arg <= 200) {
            run.pause(arg, arg & 1);
        } else if (b == 0xFD && has_arg && arg < 0xC0) {
            run.known_key(KEYS[arg % KEY_COUNT], long_pause);
        } else if (b == 0xFC && has_arg && arg < 0xC0) {
            const KnownAnswer& a = ANSWERS[arg % ANSWER_COUNT];
            run.known_answer(a, long_pause, (arg / ANSWER_COUNT) % (a.length + 1));
        } else if (b == 0xFB && has_arg && arg < 0xC0) {
            run.set_signal_chars(SIGNAL_SETS[arg % SIGNAL_SET_COUNT]);
            run.set_enter_from_line_feed((arg / SIGNAL_SET_COUNT) & 1);
        } else {
            run.feed(b);
            ++i;
            continue;
        }
        i += 2;
    }
    run.finish();
    return 0;
}
