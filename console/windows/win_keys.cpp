// The Windows key mapping: virtual keys to the DOS tables in dos_keys, so a
// key gives the same codes here as through the Unix decoder.
#include "console/windows/win_keys.h"

#include "console/dos_keys.h"
#include "console/key_codes.h"

namespace console {
namespace {

// Virtual key codes.
constexpr std::uint16_t VK_CANCEL_ = 0x03, VK_TAB_ = 0x09, VK_SHIFT_ = 0x10, VK_CONTROL_ = 0x11, VK_MENU_ = 0x12,
                        VK_PAUSE_ = 0x13, VK_CAPITAL_ = 0x14, VK_ESCAPE_ = 0x1B, VK_LWIN_ = 0x5B, VK_RWIN_ = 0x5C,
                        VK_NUMLOCK_ = 0x90, VK_SCROLL_ = 0x91, VK_LSHIFT_ = 0xA0, VK_RMENU_ = 0xA5;

ExtKey extended_key(std::uint16_t vk) {
    switch (vk) {
        case 0x21: return ExtKey::pgup;
        case 0x22: return ExtKey::pgdn;
        case 0x23: return ExtKey::end;
        case 0x24: return ExtKey::home;
        case 0x25: return ExtKey::left;
        case 0x26: return ExtKey::up;
        case 0x27: return ExtKey::right;
        case 0x28: return ExtKey::down;
        case 0x2D: return ExtKey::ins;
        case 0x2E: return ExtKey::del;
        default: return vk >= 0x70 && vk <= 0x7B ? function_key(vk - 0x70 + 1) : ExtKey::none;
    }
}

bool modifier_only(std::uint16_t vk) {
    return vk == VK_SHIFT_ || vk == VK_CONTROL_ || vk == VK_MENU_ || vk == VK_PAUSE_ || vk == VK_CAPITAL_ ||
           vk == VK_LWIN_ || vk == VK_RWIN_ || vk == VK_NUMLOCK_ || vk == VK_SCROLL_ ||
           (vk >= VK_LSHIFT_ && vk <= VK_RMENU_);
}

// The code of a typed character, or 0 when code page 437 has none.
std::uint8_t char_code(std::uint16_t ch) {
    if (ch < 0x80) return static_cast<std::uint8_t>(ch);
    if (ch >= 0xD800 && ch <= 0xDFFF) return 0;  // half of a pair: nothing 437 can show
    return cp437_code(ch);
}

// An extended key, where DOS has a code for it (0: none).
void push_scan(std::uint8_t code, std::vector<std::uint8_t>& out) {
    if (code) push_extended(code, out);
}

// One press of the key, without its repeats.
void one_press(const WinKeyEvent& e, std::vector<std::uint8_t>& out) {
    const std::uint32_t s = e.control_keys;
    const bool alt = (s & (win_state::left_alt | win_state::right_alt)) != 0;
    const bool ctrl = (s & (win_state::left_ctrl | win_state::right_ctrl)) != 0;
    const bool shift = (s & win_state::shift) != 0;
    const std::uint16_t ch = e.unicode_char;

    // Under wine Esc comes with no character, so the key decides.
    if (e.virtual_key == VK_ESCAPE_) {
        out.push_back(ESC_CODE);
        return;
    }
    if (const ExtKey key = extended_key(e.virtual_key); key != ExtKey::none) {
        push_scan(extended_code(key, (alt ? MOD_ALT : 0) | (ctrl ? MOD_CTRL : 0) | (shift ? MOD_SHIFT : 0)), out);
        return;
    }
    if (modifier_only(e.virtual_key)) return;
    if (e.virtual_key == VK_TAB_ && shift && !alt && !ctrl) {  // Back-tab, as CSI Z gives it
        push_scan(SCAN_BACK_TAB, out);
        return;
    }
    // Alt with a key; Ctrl with Alt is AltGr, which types characters.
    if (alt && !(ctrl && ch)) {
        if (ch >= 0x80) {
            if (std::uint8_t code = char_code(ch)) out.push_back(code);
        } else if (ch) {
            push_scan(alt_code(static_cast<std::uint8_t>(ch)), out);
        } else if ((e.virtual_key >= '0' && e.virtual_key <= '9') || (e.virtual_key >= 'A' && e.virtual_key <= 'Z')) {
            push_scan(alt_code(static_cast<std::uint8_t>(e.virtual_key)), out);
        }
        return;
    }
    if (ch == 0 && ctrl && e.virtual_key == '2') {  // Ctrl+@: a NUL, an extended key on DOS
        push_scan(SCAN_CTRL_AT, out);
        return;
    }
    if (ch)
        if (std::uint8_t code = char_code(ch)) out.push_back(code);
}

}  // namespace

WinKey win_key_codes(const WinKeyEvent& e, std::vector<std::uint8_t>& out) {
    if (!e.key_down) {
        // A character typed as Alt plus keypad digits comes with Alt's release.
        if (e.virtual_key == VK_MENU_ && e.unicode_char)
            if (std::uint8_t code = char_code(e.unicode_char)) out.push_back(code);
        return WinKey::codes;
    }
    // With processed input off Ctrl-C is a key like any other; it still ends
    // the reader as it does everywhere else.
    if (e.virtual_key == VK_CANCEL_ || e.unicode_char == CTRL_C_CODE) return WinKey::interrupt;
    const int times = e.repeat_count ? e.repeat_count : 1;
    for (int i = 0; i < times; ++i) one_press(e, out);
    return WinKey::codes;
}

std::size_t win_events_to_take(const std::vector<std::optional<WinKeyEvent>>& events, WinRead read) {
    std::vector<std::uint8_t> codes;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!events[i]) continue;
        const WinKeyEvent& e = *events[i];
        codes.clear();
        if (win_key_codes(e, codes) == WinKey::interrupt || !codes.empty()) return i + 1;
        // A key pressed that gives nothing: the code that follows it is
        // another key's, so a look for the code that is there now stops
        // here, and leaves it and all behind it queued.
        if (read == WinRead::now && e.key_down && !modifier_only(e.virtual_key)) return i;
    }
    return events.size();
}

std::size_t win_events_before_key(const std::vector<std::optional<WinKeyEvent>>& events) {
    std::size_t i = 0;
    while (i < events.size() && !(events[i] && events[i]->key_down && !modifier_only(events[i]->virtual_key))) ++i;
    return i;
}

}  // namespace console
