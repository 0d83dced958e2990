// Terminal key bytes to DOS key codes: an ordinary key gives its code, an
// extended key 0 then its scan code. Pure: fed bytes and the time, no clock.
#pragma once

#include <cstdint>

#include "console/decoder.h"
#include "console/escape/key_protocol.h"

namespace console {

// Quiet time after which a lone ESC is the Esc key and a cut-off sequence
// is dropped.
constexpr int ESC_TIMEOUT_MS = 50;

// Keys the terminal's own modes make signals (its INTR, QUIT and SUSP
// characters, with ISIG on), which the kitty keyboard protocol sends as
// key codes: taken as those signals, never as codes. Bits of one set.
enum SignalKey : unsigned { SIGNAL_KEY_INTERRUPT = 1, SIGNAL_KEY_QUIT = 2, SIGNAL_KEY_SUSPEND = 4 };

class KeyDecoder final : public ByteDecoder {
public:
    void feed(std::uint8_t byte, std::int64_t now_ms, Codes& out) override;
    void expire(std::int64_t now_ms, Codes& out) override;
    void finish(Codes& out) override;
    int wait_ms(std::int64_t now_ms) const override;
    // Bounded by MAX_HELD.
    int pending_bytes() const override { return state_ == State::ground ? 0 : held_; }
    // The rest of a UTF-8 character, else one: where a sequence ends is
    // known only once its last byte is read.
    int key_bytes() const override { return state_ == State::utf8 ? utf8_left_ : 1; }
    int quiet_ms() const override { return ESC_TIMEOUT_MS; }
    void reset() override { *this = KeyDecoder{}; }

    // The kitty keyboard protocol on this terminal, whose answers the
    // decoder notes as they come.
    KeyProtocol& protocol() { return protocol_; }
    const KeyProtocol& protocol() const { return protocol_; }
    // Input bytes fed so far, which number them for protocol().asked().
    std::uint64_t bytes_fed() const { return fed_; }
    // Where the terminal maps Enter's CR to LF on input (ICRNL): a LF is
    // Enter then, as Ctrl-J's LF cannot be told from it.
    void set_enter_from_line_feed(bool on) { enter_from_line_feed_ = on; }
    // The characters that are signal keys (0 for none), as the terminal's
    // modes have them.
    void set_signal_chars(std::uint8_t interrupt, std::uint8_t quit, std::uint8_t suspend) {
        signal_chars_[0] = interrupt;
        signal_chars_[1] = quit;
        signal_chars_[2] = suspend;
    }
    bool signal_keys_pending() const { return signal_keys_ != 0; }
    // The signal keys decoded since the last call (SignalKey bits).
    unsigned take_signal_keys() {
        const unsigned keys = signal_keys_;
        signal_keys_ = 0;
        return keys;
    }

private:
    enum class State { ground, esc, csi, ss3, linux_fn, utf8, string, string_esc };
    static constexpr int MAX_PARAMS = 4;
    static constexpr int MAX_HELD = 64;

    // Back to plain input, with no ESC pending.
    void to_ground() {
        state_ = State::ground;
        alt_ = false;
    }
    void settle(Codes& out);
    void emit_alt(std::uint8_t ch, Codes& out);
    void start_sequence(State s);
    void ground_byte(std::uint8_t byte, Codes& out);
    void esc_byte(std::uint8_t byte, Codes& out);
    void sequence_byte(std::uint8_t byte, Codes& out);
    // How a CSI or SS3 sequence ended: its kind, final byte and the Alt
    // of an ESC before it.
    struct Ending {
        bool ss3;
        std::uint8_t final_byte;
        int mods;
    };
    void finish_sequence(std::uint8_t final_byte, Codes& out);
    int param(int i) const;  // 0 where absent
    // The families of sequence, each true when the sequence is its own.
    bool linux_function_prefix(const Ending& e);
    bool tilde_key(const Ending& e, Codes& out) const;
    bool back_tab(const Ending& e, Codes& out) const;
    bool rxvt_arrow(const Ending& e, Codes& out) const;
    bool keypad_key(const Ending& e, Codes& out) const;
    void letter_key(const Ending& e, Codes& out) const;
    bool reply(const Ending& e, Codes& out);
    bool kitty_key(const Ending& e, Codes& out);
    void text_key(std::uint32_t ch, int mods, Codes& out);
    void utf8_byte(std::uint8_t byte, Codes& out);
    void string_byte(std::uint8_t byte, Codes& out);

    State state_ = State::ground;
    std::int64_t last_ms_ = 0;
    int held_ = 0;   // bytes of the pending sequence, counted up to MAX_HELD
    bool alt_ = false;  // an ESC came before this sequence's ESC
    std::uint8_t string_kind_ = 0;  // the byte after ESC that opened a string
    // CSI / SS3 parameters: up to MAX_PARAMS numbers. Private markers,
    // intermediates and overflow make the sequence unknown: no key.
    int params_[MAX_PARAMS] = {};
    int param_count_ = 0;
    bool unknown_ = false;
    // A private marker (? > < =) before the parameters: a terminal's
    // answer, or a request, never a key. And whether more parameters or an
    // intermediate byte came, which a key never has but an answer may.
    std::uint8_t marker_ = 0;
    bool overflow_ = false, intermediate_ = false;
    KeyProtocol protocol_;
    std::uint64_t fed_ = 0;
    bool enter_from_line_feed_ = false;
    std::uint8_t signal_chars_[3] = {};
    unsigned signal_keys_ = 0;
    // UTF-8: code point so far and continuation bytes still due.
    std::uint32_t code_point_ = 0;
    int utf8_left_ = 0;
};

}  // namespace console
