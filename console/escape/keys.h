// Terminal key bytes to DOS key codes: an ordinary key gives its code, an
// extended key 0 then its scan code. Pure: fed bytes and the time, no clock.
#pragma once

#include <cstdint>

#include "console/decoder.h"

namespace console {

// Quiet time after which a lone ESC is the Esc key and a cut-off sequence
// is dropped.
constexpr int ESC_TIMEOUT_MS = 50;

class KeyDecoder final : public ByteDecoder {
public:
    void feed(std::uint8_t byte, std::int64_t now_ms, Codes& out) override;
    void expire(std::int64_t now_ms, Codes& out) override;
    void finish(Codes& out) override;
    int wait_ms(std::int64_t now_ms) const override;
    // Bounded by MAX_HELD.
    int pending_bytes() const override { return state_ == State::ground ? 0 : held_; }
    int quiet_ms() const override { return ESC_TIMEOUT_MS; }
    void reset() override { *this = KeyDecoder{}; }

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
    // UTF-8: code point so far and continuation bytes still due.
    std::uint32_t code_point_ = 0;
    int utf8_left_ = 0;
};

}  // namespace console
