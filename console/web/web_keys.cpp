// Key names as browsers give them, through the DOS key tables every host
// shares, so a key gives the page the codes it gives on DOS.
#include "console/web/web_keys.h"

#include "console/dos_keys.h"
#include "console/key_codes.h"

namespace console {
namespace {

struct Named {
    std::string_view name;
    ExtKey key;
};
// The keypad's keys come by these names too when Num Lock is off, and as
// their characters when it is on.
constexpr Named EXTENDED_NAMES[] = {
    {"ArrowUp", ExtKey::up},     {"ArrowDown", ExtKey::down}, {"ArrowRight", ExtKey::right},
    {"ArrowLeft", ExtKey::left}, {"Home", ExtKey::home},      {"End", ExtKey::end},
    {"PageUp", ExtKey::pgup},    {"PageDown", ExtKey::pgdn},  {"Insert", ExtKey::ins},
    {"Delete", ExtKey::del},
};

struct Plain {
    std::string_view name;
    std::uint8_t code;
};
constexpr Plain PLAIN_NAMES[] = {{"Escape", ESC_CODE}, {"Enter", 13}, {"Backspace", 8}, {"Tab", 9}};

// The one code point of a UTF-8 text, or 0 when it holds more or less.
std::uint32_t single_code_point(std::string_view s) {
    if (s.empty()) return 0;
    const auto lead = static_cast<std::uint8_t>(s[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
    if (length == 0 || s.size() != length) return 0;
    std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        if (b >> 6 != 2) return 0;
        cp = cp << 6 | (b & 0x3F);
    }
    return cp;
}

// F1..F12 from its name, or 0.
int function_number(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
    int n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 ? n : 0;
}

WebKey one(std::uint8_t code, bool taken = true) {
    WebKey k;
    k.codes[0] = code;
    k.count = 1;
    k.taken = taken;
    return k;
}

WebKey extended_scan(std::uint8_t scan, bool taken = true) {
    WebKey k;
    k.codes[0] = EXTENDED_KEY;
    k.codes[1] = scan;
    k.count = 2;
    k.taken = taken;
    return k;
}

WebKey extended(ExtKey key, int mods) { return extended_scan(extended_code(key, mods & MOD_SHIFT)); }

}  // namespace

WebKey web_key(std::string_view key, int mods) {
    if (mods & (MOD_CTRL | MOD_ALT | WEB_MOD_META)) return {};
    if (const std::uint32_t cp = single_code_point(key); cp != 0) {
        if (cp >= 32 && cp < 127) return one(static_cast<std::uint8_t>(cp));
        if (const std::uint8_t code = cp437_code(cp); code != 0) return one(code);
        return {};
    }
    for (const Named& n : EXTENDED_NAMES)
        if (n.name == key) return extended(n.key, mods);
    if (const int f = function_number(key); f != 0) {
        // Every one is the browser's too (help, find next, reload, the
        // address bar, caret browsing, full screen, developer tools); the
        // reader ignores them.
        if (f == 5 || f >= 11) return {};
        return extended_scan(extended_code(function_key(f), mods & MOD_SHIFT), false);
    }
    if (key == "Tab" && (mods & MOD_SHIFT)) return extended_scan(SCAN_BACK_TAB, false);  // the focus may leave
    for (const Plain& p : PLAIN_NAMES)
        if (p.name == key) return one(p.code, p.code != 9);
    return {};
}

}  // namespace console
