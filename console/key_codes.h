// The codes keys give, as a DOS keyboard gives them, named once for the
// viewer, every host's key reading, the tests, benchmarks and fuzzers.
// A key is one code, or two for an extended key: 0, then its scan code.
#pragma once

#include <cstdint>

// The first of an extended key's two codes.
constexpr std::uint8_t EXTENDED_KEY = 0;

// Scan codes of the extended keys the reader moves with.
constexpr std::uint8_t SCAN_UP = 72;
constexpr std::uint8_t SCAN_DOWN = 80;
constexpr std::uint8_t SCAN_PGUP = 73;
constexpr std::uint8_t SCAN_PGDN = 81;
constexpr std::uint8_t SCAN_HOME = 71;
constexpr std::uint8_t SCAN_END = 79;
// Other scan codes a decoder gives by name.
constexpr std::uint8_t SCAN_LEFT = 75;
constexpr std::uint8_t SCAN_RIGHT = 77;
constexpr std::uint8_t SCAN_INS = 82;
constexpr std::uint8_t SCAN_DEL = 83;
constexpr std::uint8_t SCAN_BACK_TAB = 15;  // Shift+Tab
constexpr std::uint8_t SCAN_CTRL_AT = 3;    // Ctrl+@ (Ctrl+2), the NUL key
// The navigation keys' scan codes with Ctrl and with Alt held, which DOS
// gives apart from the plain ones (Shift changes none of them).
constexpr std::uint8_t SCAN_CTRL_UP = 141, SCAN_ALT_UP = 152;
constexpr std::uint8_t SCAN_CTRL_DOWN = 145, SCAN_ALT_DOWN = 160;
constexpr std::uint8_t SCAN_CTRL_RIGHT = 116, SCAN_ALT_RIGHT = 157;
constexpr std::uint8_t SCAN_CTRL_LEFT = 115, SCAN_ALT_LEFT = 155;
constexpr std::uint8_t SCAN_CTRL_HOME = 119, SCAN_ALT_HOME = 151;
constexpr std::uint8_t SCAN_CTRL_END = 117, SCAN_ALT_END = 159;
constexpr std::uint8_t SCAN_CTRL_PGUP = 132, SCAN_ALT_PGUP = 153;
constexpr std::uint8_t SCAN_CTRL_PGDN = 118, SCAN_ALT_PGDN = 161;
constexpr std::uint8_t SCAN_CTRL_INS = 146, SCAN_ALT_INS = 162;
constexpr std::uint8_t SCAN_CTRL_DEL = 147, SCAN_ALT_DEL = 163;

// Codes of single-code keys.
constexpr std::uint8_t CTRL_C_CODE = 3;
constexpr std::uint8_t CTRL_L_CODE = 12;  // the console draws the whole screen again
constexpr std::uint8_t ESC_CODE = 27;

// An extended key's two codes, added to any list of codes.
template <typename Codes>
void push_extended(std::uint8_t scan, Codes& out) {
    out.push_back(EXTENDED_KEY);
    out.push_back(scan);
}
