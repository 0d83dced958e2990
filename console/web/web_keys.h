// What a browser's keydown gives the reader: the codes DOS gives for the
// same key, and whether the page keeps the key from the browser.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// Modifier bits of a keydown: console/dos_keys.h's, and the Meta key.
constexpr int WEB_MOD_META = 8;

struct WebKey {
    std::uint8_t codes[2] = {};
    int count = 0;      // 0: the key gives the reader nothing
    bool taken = false;  // the browser's own action for it is prevented
};

// key: the event's `key` (a character as UTF-8, or a key's name); mods:
// MOD_SHIFT, MOD_ALT, MOD_CTRL (console/dos_keys.h) and WEB_MOD_META.
// Ctrl, Alt and Meta combinations and F5, F11 and F12 are the browser's;
// F1-F4 and F6-F10 and Tab and Shift+Tab give their codes and still do
// what the browser does with them.
WebKey web_key(std::string_view key, int mods);

}  // namespace console
