// The DOS key tables, shared by every host's key reading so that a key
// gives the same codes on each.
#include "console/dos_keys.h"

#include "console/key_codes.h"

#include <iterator>

namespace console {
namespace {

// Scan codes by modifier. 0: DOS has none. The function keys' codes go up
// by one from F1's; F11 and F12, added later, lie apart.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr ScanCodes EXTENDED[] = {
    /* up */ {SCAN_UP, SCAN_UP, SCAN_CTRL_UP, SCAN_ALT_UP},
    /* down */ {SCAN_DOWN, SCAN_DOWN, SCAN_CTRL_DOWN, SCAN_ALT_DOWN},
    /* right */ {SCAN_RIGHT, SCAN_RIGHT, SCAN_CTRL_RIGHT, SCAN_ALT_RIGHT},
    /* left */ {SCAN_LEFT, SCAN_LEFT, SCAN_CTRL_LEFT, SCAN_ALT_LEFT},
    /* home */ {SCAN_HOME, SCAN_HOME, SCAN_CTRL_HOME, SCAN_ALT_HOME},
    /* end */ {SCAN_END, SCAN_END, SCAN_CTRL_END, SCAN_ALT_END},
    /* pgup */ {SCAN_PGUP, SCAN_PGUP, SCAN_CTRL_PGUP, SCAN_ALT_PGUP},
    /* pgdn */ {SCAN_PGDN, SCAN_PGDN, SCAN_CTRL_PGDN, SCAN_ALT_PGDN},
    /* ins */ {SCAN_INS, SCAN_INS, SCAN_CTRL_INS, SCAN_ALT_INS},
    /* del */ {SCAN_DEL, SCAN_DEL, SCAN_CTRL_DEL, SCAN_ALT_DEL},
    /* f1 */ {59, 84, 94, 104},
    /* f2 */ {60, 85, 95, 105},
    /* f3 */ {61, 86, 96, 106},
    /* f4 */ {62, 87, 97, 107},
    /* f5 */ {63, 88, 98, 108},
    /* f6 */ {64, 89, 99, 109},
    /* f7 */ {65, 90, 100, 110},
    /* f8 */ {66, 91, 101, 111},
    /* f9 */ {67, 92, 102, 112},
    /* f10 */ {68, 93, 103, 113},
    /* f11 */ {133, 135, 137, 139},
    /* f12 */ {134, 136, 138, 140},
};
static_assert(std::size(EXTENDED) == static_cast<std::size_t>(ExtKey::none));

// Code page 437's upper half, for the characters a keyboard can type; the
// 48 line-drawing characters from 0xB0 are none of them.
constexpr std::uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3,
    0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7,
    0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

std::uint8_t extended_code(ExtKey key, int mods) {
    if (key == ExtKey::none) return 0;
    const ScanCodes& c = EXTENDED[static_cast<int>(key)];
    return (mods & MOD_ALT) ? c.alt : (mods & MOD_CTRL) ? c.ctrl : (mods & MOD_SHIFT) ? c.shift : c.plain;
}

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

std::uint8_t cp437_code(std::uint32_t code_point) {
    if (code_point == 0) return 0;
    for (int i = 0; i < 128; ++i)
        if (CP437_HIGH[i] == code_point) return static_cast<std::uint8_t>(128 + i);
    return 0;
}

}  // namespace console
