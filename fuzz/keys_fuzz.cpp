// libFuzzer target for console::KeyDecoder: arbitrary bytes with arbitrary
// pauses between them, and known keys sent after the garbage.
//
// Input format (every byte string is valid):
//   0xFE b, b <= 200   a pause of b ms (odd b: the host also calls expire()
//                      when the pause ends, as a poll timeout would)
//   0xFD b, b < 0xC0   a pause of more than ESC_TIMEOUT_MS, then the known
//                      key KEYS[b % N], checked to decode as exactly its codes
//   anything else      a byte of the terminal's input; a 0xFE or 0xFD not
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
//   - a known key after any garbage and a pause of more than
//     ESC_TIMEOUT_MS decodes as exactly that key's codes, whether or not
//     expire() ran in the pause (without it, feed() settles the garbage
//     first, emitting the same codes expire() would have);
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
using Codes = KeyDecoder::Codes;

struct KnownKey {
    const char* bytes;  // as a terminal sends it
    std::size_t length;
    std::vector<std::uint8_t> codes;  // the DOS codes
};

#define KEY(s, ...) KnownKey{s, sizeof(s) - 1, {__VA_ARGS__}}

// DOS scan codes as BIOS int 16h reports them, for the forms xterm, VTE,
// rxvt and the Linux console send.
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
    KEY("\x03", 3),            // Ctrl+C (a byte here: no ISIG in the decoder)
    KEY("\xc3\xa9", 130),      // e acute, code page 437
    KEY("\xc3\xbc", 129),      // u umlaut
    KEY("\xc3\x87", 128),      // C cedilla
    KEY("\x1b", 27),           // Esc: settles after ESC_TIMEOUT_MS
};
constexpr std::size_t KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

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

    void check_pending() const {
        const int pending = decoder.pending_bytes();
        CHECK(pending >= 0 && pending <= 64);
        const int wait = decoder.wait_ms(now);
        if (pending == 0) CHECK(wait == -1);
        else CHECK(wait >= 0 && wait <= ESC_TIMEOUT_MS);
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
    }

    // Sends a known key after a pause of more than ESC_TIMEOUT_MS.
    void known_key(const KnownKey& key, int pause_ms) {
        end_read();
        now += pause_ms;

        // Without expire() in the pause: the first byte settles the garbage.
        KeyDecoder plain = decoder;
        Codes plain_codes;
        for (std::size_t i = 0; i < key.length; ++i)
            plain.feed(static_cast<std::uint8_t>(key.bytes[i]), now, plain_codes);

        // With expire(): the garbage settled first, then only the key.
        const std::size_t settled_from = codes.size();
        expire();
        CHECK(decoder.pending_bytes() == 0);
        const Codes settled(codes.begin() + static_cast<std::ptrdiff_t>(settled_from), codes.end());
        const std::size_t key_from = codes.size();
        for (std::size_t i = 0; i < key.length; ++i) feed(static_cast<std::uint8_t>(key.bytes[i]));
        const bool lone_esc = key.length == 1 && key.bytes[0] == '\x1b';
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
        if (got != key.codes) {
            std::fprintf(stderr, "key %zu: got", static_cast<std::size_t>(&key - KEYS));
            for (std::uint8_t c : got) std::fprintf(stderr, " %d", c);
            std::fprintf(stderr, "\n");
            fail("a known key after a pause did not decode as its codes");
        }
        Codes want_plain = settled;
        want_plain.insert(want_plain.end(), key.codes.begin(), key.codes.end());
        if (plain_codes != want_plain) fail("a known key without expire() in the pause decoded differently");
        CHECK(plain.pending_bytes() == 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t b = data[i];
        const bool has_arg = i + 1 < size;
        if (b == 0xFE && has_arg && data[i + 1] <= 200) {
            run.pause(data[i + 1], data[i + 1] & 1);
            i += 2;
        } else if (b == 0xFD && has_arg && data[i + 1] < 0xC0) {
            const std::uint8_t arg = data[i + 1];
            // 51 to 250 ms, so past the timeout in every case.
            run.known_key(KEYS[arg % KEY_COUNT], ESC_TIMEOUT_MS + 1 + (arg * 7) % 200);
            i += 2;
        } else {
            run.feed(b);
            ++i;
        }
    }
    run.finish();
    return 0;
}
