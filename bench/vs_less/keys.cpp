// The keys' bytes, the walk, and how a key moves a program's
// window over the manual.
#include "bench/vs_less/keys.h"

#include <algorithm>
#include <cstddef>

namespace vs_less {

const char* const KIND_NAME[KIND_COUNT] = {"one-row move", "page move", "jump", "no-op key"};

const char* key_name(Key k) {
    switch (k) {
        case Key::up: return "Up";
        case Key::down: return "Down";
        case Key::pgup: return "PgUp";
        case Key::pgdn: return "PgDn";
        case Key::home: return "Home";
        case Key::end: return "End";
        case Key::esc: return "Esc";
        case Key::q: return "q";
    }
    return "?";
}

std::string key_bytes(Key k, bool app_cursor) {
    const std::string intro = app_cursor ? "\x1bO" : "\x1b[";
    switch (k) {
        case Key::up: return intro + "A";
        case Key::down: return intro + "B";
        case Key::home: return intro + "H";
        case Key::end: return intro + "F";
        case Key::pgup: return "\x1b[5~";
        case Key::pgdn: return "\x1b[6~";
        case Key::esc: return "\x1b";
        case Key::q: return "q";
    }
    return {};
}

std::vector<Key> script() {
    std::vector<Key> s;
    auto add = [&](Key k, int n = 1) { s.insert(s.end(), static_cast<std::size_t>(n), k); };
    add(Key::home);  // the no-op keys at the top
    add(Key::pgup);
    add(Key::up);
    add(Key::down, 30);  // one-row moves both ways
    add(Key::up, 15);
    add(Key::end, 2);  // a jump to the end, then End at the end
    add(Key::up, 15);
    add(Key::down, 15);
    for (int i = 0; i < 3; ++i) {  // jumps back and forth
        add(Key::home);
        add(Key::end);
    }
    add(Key::home);
    add(Key::pgdn, 25);  // page through the whole manual, and back
    add(Key::pgup, 25);
    return s;
}

Kind View::step(Key k, int& new_row) {
    const int before = top;
    switch (k) {
        case Key::down: top = std::min(top + 1, last_top); break;
        case Key::up: top = std::max(top - 1, 1); break;
        case Key::pgdn: top = std::min(top + page, last_top); break;
        case Key::pgup: top = std::max(top - page, 1); break;
        case Key::home: top = 1; break;
        case Key::end: top = last_top; break;
        default: break;
    }
    new_row = top == before + 1 ? top + rows - 1 : top == before - 1 ? top : 0;
    if (top == before) return Kind::noop;
    if (k == Key::home || k == Key::end) return Kind::jump;
    if (k == Key::pgup || k == Key::pgdn) return Kind::page;
    return Kind::row;
}

}  // namespace vs_less
