// The codes a DOS keyboard gives: scan codes of the extended keys under
// each modifier, Alt with a typed key, and code page 437 characters.
#pragma once

#include <cstdint>

namespace console {

enum class ExtKey { up, down, right, left, home, end, pgup, pgdn, ins, del, f1, f11 = f1 + 10, f12, none };

inline ExtKey function_key(int n) { return static_cast<ExtKey>(static_cast<int>(ExtKey::f1) + n - 1); }  // F1..F12

// Modifier bits, numbered as xterm numbers them (its parameter less one).
constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4;

// The scan code DOS gives for the key: Alt wins over Ctrl, Ctrl over
// Shift. 0 where DOS has no code for that combination.
std::uint8_t extended_code(ExtKey key, int mods);

// Alt with a typed key: the DOS scan code, or 0 where DOS has none.
std::uint8_t alt_code(std::uint8_t ch);

// The code page 437 code of a Unicode character from its upper half, or
// 0 where the code page has none.
std::uint8_t cp437_code(std::uint32_t code_point);

}  // namespace console
