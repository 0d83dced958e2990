// The key decoder: CSI and SS3 parsed generically, every form of the keys
// that xterm, rxvt, VTE and the Linux console send and those of the kitty
// keyboard protocol, the answers to its query noted, unknown sequences
// swallowed whole so that their tails never arrive as letters.
#include "console/escape/keys.h"

#include <iterator>

#include "console/dos_keys.h"
#include "console/key_codes.h"

namespace console {
namespace {

using Key = ExtKey;
constexpr Key UP = Key::up, DOWN = Key::down, RIGHT = Key::right, LEFT = Key::left, HOME = Key::home,
              END = Key::end, PGUP = Key::pgup, PGDN = Key::pgdn, INS = Key::ins, DEL = Key::del,
              F11 = Key::f11, F12 = Key::f12, NO_KEY = Key::none;

void emit_extended(Key key, int mods, KeyDecoder::Codes& out) {
    if (std::uint8_t code = extended_code(key, mods)) push_extended(code, out);
}

Key key_of_tilde(int n, int& mods) {
    switch (n) {
        case 1: case 7: return HOME;
        case 2: return INS;
        case 3: return DEL;
        case 4: case 8: return END;
        case 5: return PGUP;
        case 6: return PGDN;
        case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
        case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
        case 23: return F11;
        case 24: return F12;
        // rxvt's Shift+F3..F10
        case 25: case 26: mods |= MOD_SHIFT; return function_key(n - 22);
        case 28: case 29: mods |= MOD_SHIFT; return function_key(n - 23);
        case 31: case 32: case 33: case 34: mods |= MOD_SHIFT; return function_key(n - 24);
        default: return NO_KEY;
    }
}

Key key_of_letter(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'A': return UP;
        case 'B': return DOWN;
        case 'C': return RIGHT;
        case 'D': return LEFT;
        case 'H': return HOME;
        case 'F': return END;
        case 'P': return function_key(1);
        case 'Q': return function_key(2);
        case 'R': return function_key(3);
        case 'S': return function_key(4);
        default: return NO_KEY;
    }
}

// xterm's modifier parameter: 1 + bits; 0 or absent is none. Of the kitty
// keyboard protocol's further bits (Super, Hyper, Meta, Caps Lock, Num
// Lock) none changes the code.
int mods_of(int param) { return param > 1 ? (param - 1) & 7 : 0; }

// The largest parameter kept: a Unicode code point.
constexpr int MAX_PARAM = 0x10FFFF;

// The byte a terminal sends for Ctrl with a key, in the legacy way (as
// xterm does); a key Ctrl changes nothing on is sent as it is.
std::uint32_t control_of(std::uint32_t ch) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_')) return ch & 0x1F;
    switch (ch) {
        case ' ': case '2': return 0;
        case '3': case '4': case '5': case '6': case '7': return ch - '3' + 0x1B;
        case '8': case '?': return 0x7F;
        case '/': return 0x1F;
        default: return ch;
    }
}

// The kitty keyboard protocol's keypad keys, CSI 57399 u to CSI 57427 u:
// the text they type, or the key they are with Num Lock off.
constexpr int KEYPAD_FIRST = 57399;
struct KeypadKey {
    char text;
    Key key;
};
constexpr KeypadKey KITTY_KEYPAD[] = {
    {'0', NO_KEY}, {'1', NO_KEY}, {'2', NO_KEY}, {'3', NO_KEY}, {'4', NO_KEY}, {'5', NO_KEY}, {'6', NO_KEY},
    {'7', NO_KEY}, {'8', NO_KEY}, {'9', NO_KEY}, {'.', NO_KEY}, {'/', NO_KEY}, {'*', NO_KEY}, {'-', NO_KEY},
    {'+', NO_KEY}, {'\r', NO_KEY}, {'=', NO_KEY}, {',', NO_KEY}, {0, LEFT}, {0, RIGHT}, {0, UP}, {0, DOWN},
    {0, PGUP}, {0, PGDN}, {0, HOME}, {0, END}, {0, INS}, {0, DEL}, {0, NO_KEY} /* Begin, the keypad's 5 */,
};

}  // namespace

void KeyDecoder::settle(Codes& out) {
    switch (state_) {
        case State::esc:
            out.push_back(ESC_CODE);
            if (alt_) out.push_back(ESC_CODE);
            break;
        case State::csi:  // ESC [ alone is Alt+[; ESC O alone is Alt+O
            if (held_ == 2 && !alt_) emit_alt('[', out);
            break;
        case State::ss3:
            if (held_ == 2 && !alt_) emit_alt('O', out);
            break;
        case State::string:  // ESC ] alone is Alt+], and so on
            if (held_ == 2 && !alt_) emit_alt(string_kind_, out);
            break;
        default: break;  // a cut-off sequence is dropped
    }
    to_ground();
}

void KeyDecoder::emit_alt(std::uint8_t ch, Codes& out) {
    if (std::uint8_t code = alt_code(ch)) push_extended(code, out);
}

void KeyDecoder::start_sequence(State s) {
    state_ = s;
    held_ = 2;
    param_count_ = 0;
    params_[0] = 0;
    unknown_ = overflow_ = intermediate_ = false;
    marker_ = 0;
}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms, Codes& out) {
    if (state_ != State::ground && now_ms - last_ms_ >= ESC_TIMEOUT_MS) settle(out);
    last_ms_ = now_ms;
    ++fed_;
    if (byte == '\n' && enter_from_line_feed_) byte = '\r';
    switch (state_) {
        case State::ground: ground_byte(byte, out); break;
        case State::esc: esc_byte(byte, out); break;
        case State::csi:
        case State::ss3: sequence_byte(byte, out); break;
        case State::linux_fn: {
            const int mods = alt_ ? MOD_ALT : 0;
            to_ground();
            if (byte >= 'A' && byte <= 'E') emit_extended(function_key(byte - 'A' + 1), mods, out);
            else if (byte < 0x20 || byte >= 0x7F) ground_byte(byte, out);
            break;
        }
        case State::utf8: utf8_byte(byte, out); break;
        case State::string:
        case State::string_esc: string_byte(byte, out); break;
    }
}

void KeyDecoder::expire(std::int64_t now_ms, Codes& out) {
    if (state_ != State::ground && now_ms - last_ms_ >= ESC_TIMEOUT_MS) settle(out);
}

void KeyDecoder::finish(Codes& out) {
    if (state_ != State::ground) settle(out);
}

int KeyDecoder::wait_ms(std::int64_t now_ms) const {
    if (state_ == State::ground) return -1;
    std::int64_t left = last_ms_ + ESC_TIMEOUT_MS - now_ms;
    return left < 0 ? 0 : static_cast<int>(left);
}

void KeyDecoder::ground_byte(std::uint8_t byte, Codes& out) {
    if (byte == ESC_CODE) {
        state_ = State::esc;
        held_ = 1;
    } else if (byte == 0) {  // Ctrl+@ is an extended key on DOS
        push_extended(SCAN_CTRL_AT, out);
    } else if (byte == 0x7F) {  // the terminal's Backspace
        out.push_back(8);
    } else if (byte < 0x80) {
        out.push_back(byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        state_ = State::utf8;
        held_ = 1;
        utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        code_point_ = byte & (0x3F >> utf8_left_);
    }
    // other bytes of 0x80 and up cannot start a character: dropped
}

void KeyDecoder::utf8_byte(std::uint8_t byte, Codes& out) {
    if ((byte & 0xC0) != 0x80) {  // broken character: drop it, start again
        to_ground();
        ground_byte(byte, out);
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    ++held_;
    if (--utf8_left_ > 0) return;
    to_ground();
    if (std::uint8_t code = cp437_code(code_point_)) out.push_back(code);
}

void KeyDecoder::string_byte(std::uint8_t byte, Codes& out) {
    if (held_ < MAX_HELD) ++held_;
    if (state_ == State::string_esc) {
        to_ground();
        if (byte == '\\') return;  // ST
        state_ = State::esc;  // not ST: that ESC began something new
        held_ = 1;
        esc_byte(byte, out);
        return;
    }
    if (byte == 0x07) {  // BEL ends an OSC the xterm way
        to_ground();
    } else if (byte == 0x1b) {
        state_ = State::string_esc;
    }
}

void KeyDecoder::esc_byte(std::uint8_t byte, Codes& out) {
    if (byte == '[') {
        start_sequence(State::csi);
    } else if (byte == 'O') {
        start_sequence(State::ss3);
    } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
        // OSC, DCS, APC, PM, SOS: a terminal's string reply, swallowed to
        // its end; alone they are the Alt keys.
        start_sequence(State::string);
        string_kind_ = byte;
    } else if (byte == 0x1B) {
        // ESC ESC: Alt with what follows (a terminal's Meta prefix), or the
        // Esc key twice if nothing follows. A third ESC settles the first two.
        if (alt_) {
            out.push_back(ESC_CODE);
            out.push_back(ESC_CODE);
        }
        alt_ = !alt_;
    } else if (byte >= 0x80) {
        to_ground();
        ground_byte(byte, out);
    } else {
        to_ground();
        emit_alt(byte, out);
    }
}

void KeyDecoder::sequence_byte(std::uint8_t byte, Codes& out) {
    if (held_ < MAX_HELD) ++held_;
    else unknown_ = true;
    if (byte >= '0' && byte <= '9') {
        if (param_count_ == 0) param_count_ = 1;
        int& p = params_[param_count_ - 1];
        p = p * 10 + (byte - '0');
        if (p > MAX_PARAM) {
            unknown_ = true;
            p = 0;
        }
    } else if (byte == ';') {
        if (param_count_ == 0) param_count_ = 1;
        if (param_count_ == MAX_PARAMS) unknown_ = overflow_ = true;
        else params_[param_count_++] = 0;
    } else if (byte == '$' && state_ == State::csi && param_count_ == 1 && !unknown_) {
        finish_sequence(byte, out);  // rxvt's Shift form, as in ESC [ 5 $
    } else if (byte >= 0x3C && byte <= 0x3F && held_ == 3 && state_ == State::csi) {
        marker_ = byte;  // a reply's private marker, first after CSI
        unknown_ = true;
    } else if (byte >= 0x20 && byte <= 0x3F) {
        // Intermediates, and markers elsewhere: a reply, not a key.
        unknown_ = true;
        if (byte <= 0x2F) intermediate_ = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        finish_sequence(byte, out);
    } else {
        // A control byte or one of 0x80 and up cuts the sequence off: drop
        // it and read the byte afresh, so that input stays in step.
        to_ground();
        ground_byte(byte, out);
    }
}

// A CSI or SS3 sequence is complete: the first family that claims it
// says what key it is, if any.
void KeyDecoder::finish_sequence(std::uint8_t final_byte, Codes& out) {
    const Ending e{state_ == State::ss3, final_byte, alt_ ? MOD_ALT : 0};
    to_ground();
    if (reply(e, out)) return;
    if (unknown_) return;
    if (linux_function_prefix(e)) return;
    if (kitty_key(e, out)) return;
    if (tilde_key(e, out)) return;
    if (back_tab(e, out)) return;
    if (rxvt_arrow(e, out)) return;
    if (keypad_key(e, out)) return;
    letter_key(e, out);
}

int KeyDecoder::param(int i) const { return param_count_ > i ? params_[i] : 0; }

// Linux console F1..F5: CSI [ and a letter still to come.
bool KeyDecoder::linux_function_prefix(const Ending& e) {
    if (e.ss3 || e.final_byte != '[' || param_count_ != 0) return false;
    state_ = State::linux_fn;
    alt_ = e.mods != 0;
    return true;
}

// CSI n ~ and rxvt's Shift, Ctrl and Ctrl+Shift forms (CSI n $, ^, @);
// xterm's modifier as a second parameter.
bool KeyDecoder::tilde_key(const Ending& e, Codes& out) const {
    const std::uint8_t f = e.final_byte;
    if (e.ss3 || (f != '~' && f != '$' && f != '^' && f != '@')) return false;
    int mods = e.mods;
    if (param_count_ == 2 && f == '~') mods |= mods_of(param(1));
    else if (param_count_ != 1) return true;  // no key
    if (f == '$') mods |= MOD_SHIFT;
    if (f == '^') mods |= MOD_CTRL;
    if (f == '@') mods |= MOD_CTRL | MOD_SHIFT;
    const Key key = key_of_tilde(param(0), mods);  // rxvt's Shift+F3..F10 add Shift
    emit_extended(key, mods, out);
    return true;
}

// Shift+Tab (CSI Z).
bool KeyDecoder::back_tab(const Ending& e, Codes& out) const {
    if (e.ss3 || e.final_byte != 'Z' || param_count_ != 0) return false;
    push_extended(SCAN_BACK_TAB, out);
    return true;
}

// rxvt: CSI a..d are Shift+arrows, SS3 a..d Ctrl+arrows.
bool KeyDecoder::rxvt_arrow(const Ending& e, Codes& out) const {
    if (e.final_byte < 'a' || e.final_byte > 'd' || param_count_ != 0) return false;
    static constexpr Key ARROWS[] = {UP, DOWN, RIGHT, LEFT};
    emit_extended(ARROWS[e.final_byte - 'a'], e.mods | (e.ss3 ? MOD_CTRL : MOD_SHIFT), out);
    return true;
}

// The keypad in application mode (SS3 M, SS3 j..y).
bool KeyDecoder::keypad_key(const Ending& e, Codes& out) const {
    if (!e.ss3 || param_count_ != 0) return false;
    static constexpr char KEYPAD[] = "*+,-./0123456789";
    if (e.final_byte == 'M') {
        out.push_back(13);
        return true;
    }
    if (e.final_byte < 'j' || e.final_byte > 'y') return false;
    out.push_back(static_cast<std::uint8_t>(KEYPAD[e.final_byte - 'j']));
    return true;
}

// Letter keys: no parameters, "1;m", or (SS3) a lone modifier "m".
void KeyDecoder::letter_key(const Ending& e, Codes& out) const {
    int mods = e.mods;
    if (param_count_ == 2 && param(0) <= 1) mods |= mods_of(param(1));
    else if (e.ss3 && param_count_ == 1) mods |= mods_of(param(0));
    else if (param_count_ != 0) return;  // e.g. a cursor position report
    emit_extended(key_of_letter(e.final_byte), mods, out);
}

// The answers to the kitty keyboard protocol's query (CSI ? flags u) and
// to the device attributes request behind it (CSI ? ... c), noted for the
// protocol; swallowed, as every answer is. No key has a private marker, so
// an ESC before one was the Esc key, typed before the answer came.
bool KeyDecoder::reply(const Ending& e, Codes& out) {
    if (marker_ == 0 || e.ss3) return false;
    if (e.mods) out.push_back(ESC_CODE);
    if (marker_ != '?' || intermediate_) return true;
    const std::uint64_t last_byte = fed_ - 1;
    if (e.final_byte == 'u' && param_count_ == 1 && !overflow_) protocol_.flags_answered(last_byte);
    else if (e.final_byte == 'c') protocol_.attributes_answered(last_byte);
    return true;
}

// The kitty keyboard protocol's keys (CSI code u, CSI code ; mods u):
// what the same key gives in its legacy form.
bool KeyDecoder::kitty_key(const Ending& e, Codes& out) {
    if (e.ss3 || e.final_byte != 'u') return false;
    if (param_count_ == 0 || param_count_ > 2) return true;  // no key (CSI u alone restores the cursor)
    const int code = param(0);
    const int mods = e.mods | mods_of(param(1));
    if (code >= KEYPAD_FIRST && code < KEYPAD_FIRST + static_cast<int>(std::size(KITTY_KEYPAD))) {
        const KeypadKey& k = KITTY_KEYPAD[code - KEYPAD_FIRST];
        if (k.text) text_key(static_cast<std::uint8_t>(k.text), mods, out);
        else emit_extended(k.key, mods, out);
    } else if ((code > 0 && code < 0xD800) || (code > 0xDFFF && code <= MAX_PARAM)) {
        text_key(static_cast<std::uint32_t>(code), mods, out);
    }
    return true;
}

// A key that types ch, with modifiers: the bytes a legacy terminal sends
// for it (Shift on a letter makes it a capital, Ctrl a control byte, Alt
// an ESC before it), decoded as they would be. One of the signal keys is
// noted instead, as the terminal would have raised its signal.
void KeyDecoder::text_key(std::uint32_t ch, int mods, Codes& out) {
    if ((mods & MOD_SHIFT) && ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    if (mods & MOD_CTRL) ch = control_of(ch);
    for (int i = 0; i < 3; ++i) {
        if (ch != 0 && ch == signal_chars_[i]) {
            signal_keys_ |= 1U << i;
            return;
        }
    }
    if (ch >= 0x80) {  // Alt with a character DOS has no Alt code for: the character
        if (std::uint8_t code = cp437_code(ch)) out.push_back(code);
    } else if (ch == ESC_CODE) {  // Esc, at once; Alt+Esc is ESC ESC, the Esc key twice
        out.push_back(ESC_CODE);
        if (mods & MOD_ALT) out.push_back(ESC_CODE);
    } else if (mods & MOD_ALT) {
        emit_alt(static_cast<std::uint8_t>(ch), out);
    } else {
        ground_byte(static_cast<std::uint8_t>(ch), out);
    }
}

}  // namespace console
