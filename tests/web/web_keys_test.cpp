// The page's key mapping: a table of keydown events (key and modifiers, as
// browsers give them) to the codes DOS gives and whether the page keeps
// the key from the browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dos_keys.h"
#include "console/web/web_keys.h"

namespace {

using Codes = std::vector<std::uint8_t>;
constexpr int SHIFT = console::MOD_SHIFT, ALT = console::MOD_ALT, CTRL = console::MOD_CTRL,
              META = console::WEB_MOD_META;

struct Case {
    const char* key;
    int mods;
    Codes codes;
    bool taken;
};

const Case CASES[] = {
    // The keys the reader moves with, and the other extended keys.
    {"ArrowUp", 0, {0, 72}, true},
    {"ArrowDown", 0, {0, 80}, true},
    {"PageUp", 0, {0, 73}, true},
    {"PageDown", 0, {0, 81}, true},
    {"Home", 0, {0, 71}, true},
    {"End", 0, {0, 79}, true},
    {"ArrowLeft", 0, {0, 75}, true},
    {"ArrowRight", 0, {0, 77}, true},
    {"Insert", 0, {0, 82}, true},
    {"Delete", 0, {0, 83}, true},
    {"ArrowDown", SHIFT, {0, 80}, true},
    // Function keys give their codes and are the browser's too.
    {"F1", 0, {0, 59}, false},
    {"F3", 0, {0, 61}, false},
    {"F4", 0, {0, 62}, false},
    {"F6", 0, {0, 64}, false},
    {"F7", 0, {0, 65}, false},
    {"F10", 0, {0, 68}, false},
    {"F1", SHIFT, {0, 84}, false},
    // Single-code keys; Tab gives its code and still moves the focus on.
    {"Escape", 0, {27}, true},
    {"Enter", 0, {13}, true},
    {"Backspace", 0, {8}, true},
    {"Tab", 0, {9}, false},
    {"Tab", SHIFT, {0, 15}, false},
    // Characters, the keypad's with Num Lock on among them.
    {"x", 0, {'x'}, true},
    {"P", SHIFT, {'P'}, true},
    {" ", 0, {' '}, true},
    {"~", SHIFT, {'~'}, true},
    {"7", 0, {'7'}, true},
    {"+", 0, {'+'}, true},
    {"\xC3\xA9", 0, {130}, true},      // é, code page 437's 130
    {"\xE2\x82\xAC", 0, {}, false},    // €, which code page 437 has not
    {"\xFF", 0, {}, false},            // not UTF-8
    {"xy", 0, {}, false},              // not one character
    // The browser's own: its shortcuts and its function keys.
    {"r", CTRL, {}, false},
    {"c", META, {}, false},
    {"ArrowLeft", ALT, {}, false},
    {"PageDown", CTRL, {}, false},
    {"Escape", CTRL | SHIFT, {}, false},
    {"F5", 0, {}, false},
    {"F11", 0, {}, false},
    {"F12", 0, {}, false},
    // Keys that give DOS nothing.
    {"Shift", SHIFT, {}, false},
    {"Control", CTRL, {}, false},
    {"CapsLock", 0, {}, false},
    {"Dead", 0, {}, false},
    {"Clear", 0, {}, false},  // keypad 5 with Num Lock off
    {"Unidentified", 0, {}, false},
    {"F13", 0, {}, false},
    {"", 0, {}, false},
};

TEST(WebKeys, EachKeydownGivesTheCodesDosGives) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string("key \"") + c.key + "\" mods " + std::to_string(c.mods));
        const console::WebKey k = console::web_key(c.key, c.mods);
        EXPECT_EQ(Codes(k.codes, k.codes + k.count), c.codes);
        EXPECT_EQ(k.taken, c.taken);
    }
}

// Every function key the page passes on gives the scan code DOS gives for it,
// plain (F1 59 .. F10 68) and shifted (84 .. 93).
TEST(WebKeys, FunctionKeysGiveTheirDosScanCodes) {
    for (int n = 1; n <= 10; ++n) {
        if (n == 5) continue;
        for (int mods : {0, SHIFT}) {
            std::string name = "F";  // built up: gcc 12 warns falsely on "F" + a string
            name += std::to_string(n);
            const console::WebKey k = console::web_key(name, mods);
            ASSERT_EQ(k.count, 2) << "F" << n;
            EXPECT_EQ(k.codes[1], (mods ? 83 : 58) + n) << "F" << n;
        }
    }
}

}  // namespace
