// The key decoder: CSI and SS3 parsed generically, every form of the keys
// that xterm, rxvt, VTE and the Linux console send, unknown sequences
// swallowed whole so that their tails never arrive as letters.
#include "console/keys.h"

#include <iterator>

namespace console {
namespace {

enum Key { UP, DOWN, RIGHT, LEFT, HOME, END, PGUP, PGDN, INS, DEL, F1, F11 = F1 + 10, F12, NO_KEY };

// DOS scan codes by modifier: plain, Shift, Ctrl, Alt. 0: DOS has none.
struct Codes4 {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr Codes4 EXTENDED[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {77, 77, 116, 157},   {75, 75, 115, 155},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153},   {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {59, 84, 94, 104},    {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},    {63, 88, 98, 108},    {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},   {67, 92, 102, 112},   {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140},
};
static_assert(std::size(EXTENDED) == NO_KEY);

// Modifier bits as xterm numbers them (parameter value less one).
constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4;

void emit_extended(Key key, int mods, KeyDecoder::Codes& out) {
    if (key == NO_KEY) return;
    const Codes4& c = EXTENDED[key];
    std::uint8_t code = (mods & MOD_ALT) ? c.alt : (mods & MOD_CTRL) ? c.ctrl : (mods & MOD_SHIFT) ? c.shift : c.plain;
    if (code == 0) return;
    out.push_back(0);
    out.push_back(code);
}

// Alt with a printable key: the DOS scan code, or 0 where DOS has none.
std::uint8_t alt_code(std::uint8_t ch) {
    static constexpr char ROW_Q[] = "qwertyuiop";  // 16..25
    static constexpr char ROW_A[] = "asdfghjkl";   // 30..38
    static constexpr char ROW_Z[] = "zxcvbnm";     // 44..50
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
    for (int i = 0; ROW_Q[i]; ++i)
        if (ROW_Q[i] == ch) return static_cast<std::uint8_t>(16 + i);
    for (int i = 0; ROW_A[i]; ++i)
        if (ROW_A[i] == ch) return static_cast<std::uint8_t>(30 + i);
    for (int i = 0; ROW_Z[i]; ++i)
        if (ROW_Z[i] == ch) return static_cast<std::uint8_t>(44 + i);
    if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(120 + ch - '1');
    switch (ch) {
        case '0': return 129;
        case '-': return 130;
        case '=': return 131;
        case '[': return 26;
        case ']': return 27;
        case ';': return 39;
        case '\'': return 40;
        case '`': return 41;
        case '\\': return 43;
        case ',': return 51;
        case '.': return 52;
        case '/': return 53;
        case '\r': return 28;
        case '\t': return 165;
        case 8:
        case 127: return 14;
        default: return 0;
    }
}

// Code page 437's upper half, for the characters a keyboard can type.
constexpr std::uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3,
    0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7,
    0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

Key tilde_key(int n, int& mods) {
    switch (n) {
        case 1: case 7: return HOME;
        case 2: return INS;
        case 3: return DEL;
        case 4: case 8: return END;
        case 5: return PGUP;
        case 6: return PGDN;
        case 11: case 12: case 13: case 14: case 15: return static_cast<Key>(F1 + n - 11);
        case 17: case 18: case 19: case 20: case 21: return static_cast<Key>(F1 + 5 + n - 17);
        case 23: return F11;
        case 24: return F12;
        // rxvt's Shift+F3..F10
        case 25: case 26: mods |= MOD_SHIFT; return static_cast<Key>(F1 + 2 + n - 25);
        case 28: case 29: mods |= MOD_SHIFT; return static_cast<Key>(F1 + 4 + n - 28);
        case 31: case 32: case 33: case 34: mods |= MOD_SHIFT; return static_cast<Key>(F1 + 6 + n - 31);
        default: return NO_KEY;
    }
}

Key letter_key(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'A': return UP;
        case 'B': return DOWN;
        case 'C': return RIGHT;
        case 'D': return LEFT;
        case 'H': return HOME;
        case 'F': return END;
        case 'P': return F1;
        case 'Q': return static_cast<Key>(F1 + 1);
        case 'R': return static_cast<Key>(F1 + 2);
        case 'S': return static_cast<Key>(F1 + 3);
        default: return NO_KEY;
    }
}

// xterm's modifier parameter: 1 + bits; 0 or absent is none.
int mods_of(int param) { return param > 1 ? (param - 1) & 7 : 0; }

}  // namespace

void KeyDecoder::settle(Codes& out) {
    switch (state_) {
        case State::esc:
            out.push_back(27);
            if (alt_) out.push_back(27);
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
    state_ = State::ground;
    alt_ = false;
}

void KeyDecoder::emit_alt(std::uint8_t ch, Codes& out) {
    if (std::uint8_t code = alt_code(ch)) {
        out.push_back(0);
        out.push_back(code);
    }
}

void KeyDecoder::start_sequence(State s) {
    state_ = s;
    held_ = 2;
    param_count_ = 0;
    params_[0] = 0;
    odd_ = false;
}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms, Codes& out) {
    if (state_ != State::ground && now_ms - last_ms_ >= ESC_TIMEOUT_MS) settle(out);
    last_ms_ = now_ms;
    switch (state_) {
        case State::ground: ground_byte(byte, out); break;
        case State::esc: esc_byte(byte, out); break;
        case State::csi:
        case State::ss3: sequence_byte(byte, out); break;
        case State::linux_fn:
            state_ = State::ground;
            if (byte >= 'A' && byte <= 'E') emit_extended(static_cast<Key>(F1 + byte - 'A'), alt_ ? MOD_ALT : 0, out);
            else if (byte < 0x20 || byte >= 0x7F) ground_byte(byte, out);
            alt_ = false;
            break;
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
    if (byte == 0x1B) {
        state_ = State::esc;
        held_ = 1;
    } else if (byte == 0) {  // Ctrl+@ is an extended key on DOS
        out.push_back(0);
        out.push_back(3);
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
        state_ = State::ground;
        ground_byte(byte, out);
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    ++held_;
    if (--utf8_left_ > 0) return;
    state_ = State::ground;
    for (int i = 0; i < 128; ++i)
        if (CP437_HIGH[i] == code_point_) {
            out.push_back(static_cast<std::uint8_t>(128 + i));
            return;
        }
}

void KeyDecoder::string_byte(std::uint8_t byte, Codes& out) {
    if (held_ < MAX_HELD) ++held_;
    if (state_ == State::string_esc) {
        state_ = State::ground;
        alt_ = false;
        if (byte == '\\') return;  // ST
        state_ = State::esc;  // not ST: that ESC began something new
        held_ = 1;
        esc_byte(byte, out);
        return;
    }
    if (byte == 0x07) {  // BEL ends an OSC the xterm way
        state_ = State::ground;
        alt_ = false;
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
            out.push_back(27);
            out.push_back(27);
        }
        alt_ = !alt_;
    } else if (byte >= 0x80) {
        state_ = State::ground;
        alt_ = false;
        ground_byte(byte, out);
    } else {
        state_ = State::ground;
        alt_ = false;
        emit_alt(byte, out);
    }
}

void KeyDecoder::sequence_byte(std::uint8_t byte, Codes& out) {
    if (held_ < MAX_HELD) ++held_;
    else odd_ = true;
    if (byte >= '0' && byte <= '9') {
        if (param_count_ == 0) param_count_ = 1;
        int& p = params_[param_count_ - 1];
        p = p * 10 + (byte - '0');
        if (p > 9999) {
            odd_ = true;
            p = 0;
        }
    } else if (byte == ';') {
        if (param_count_ == 0) param_count_ = 1;
        if (param_count_ == MAX_PARAMS) odd_ = true;
        else params_[param_count_++] = 0;
    } else if (byte == '$' && state_ == State::csi && param_count_ == 1 && !odd_) {
        finish_sequence(byte, out);  // rxvt's Shift form, as in ESC [ 5 $
    } else if (byte >= 0x20 && byte <= 0x3F) {
        odd_ = true;  // private markers and intermediates: a reply, not a key
    } else if (byte >= 0x40 && byte <= 0x7E) {
        finish_sequence(byte, out);
    } else {
        // A control byte or one of 0x80 and up cuts the sequence off: drop
        // it and read the byte afresh, so that input stays in step.
        state_ = State::ground;
        alt_ = false;
        ground_byte(byte, out);
    }
}

void KeyDecoder::finish_sequence(std::uint8_t final_byte, Codes& out) {
    const bool ss3 = state_ == State::ss3;
    state_ = State::ground;
    int mods = alt_ ? MOD_ALT : 0;
    alt_ = false;
    if (odd_) return;
    const int p0 = param_count_ >= 1 ? params_[0] : 0;
    const int p1 = param_count_ >= 2 ? params_[1] : 0;

    if (!ss3 && final_byte == '[' && param_count_ == 0) {  // Linux console F1..F5
        state_ = State::linux_fn;
        alt_ = mods != 0;
        return;
    }
    if (!ss3 && (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@')) {
        if (param_count_ == 2 && final_byte == '~') mods |= mods_of(p1);
        else if (param_count_ != 1) return;
        if (final_byte == '$') mods |= MOD_SHIFT;
        if (final_byte == '^') mods |= MOD_CTRL;
        if (final_byte == '@') mods |= MOD_CTRL | MOD_SHIFT;
        emit_extended(tilde_key(p0, mods), mods, out);
        return;
    }
    if (!ss3 && final_byte == 'Z' && param_count_ == 0) {  // Shift+Tab
        out.push_back(0);
        out.push_back(15);
        return;
    }
    // rxvt: CSI a..d are Shift+arrows, SS3 a..d Ctrl+arrows.
    if (final_byte >= 'a' && final_byte <= 'd' && param_count_ == 0) {
        static constexpr Key ARROWS[] = {UP, DOWN, RIGHT, LEFT};
        emit_extended(ARROWS[final_byte - 'a'], mods | (ss3 ? MOD_CTRL : MOD_SHIFT), out);
        return;
    }
    if (ss3 && param_count_ == 0) {  // the keypad in application mode
        static constexpr char KEYPAD[] = "*+,-./0123456789";
        if (final_byte == 'M') {
            out.push_back(13);
            return;
        }
        if (final_byte >= 'j' && final_byte <= 'y') {
            out.push_back(static_cast<std::uint8_t>(KEYPAD[final_byte - 'j']));
            return;
        }
    }
    // Letter keys: no parameters, "1;m", or (SS3) a lone modifier "m".
    if (param_count_ == 2 && p0 <= 1) mods |= mods_of(p1);
    else if (ss3 && param_count_ == 1) mods |= mods_of(p0);
    else if (param_count_ != 0) return;  // e.g. a cursor position report
    emit_extended(letter_key(final_byte), mods, out);
}

}  // namespace console
