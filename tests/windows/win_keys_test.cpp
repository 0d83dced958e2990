// The Windows key mapping: a table of key events (as Windows and wine send
// them) to codes, and whole families of keys checked against the Unix
// decoder fed what a terminal sends for the same key.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/escape/keys.h"
#include "console/windows/win_keys.h"

namespace {

using Codes = std::vector<std::uint8_t>;
using console::WinKeyEvent;
namespace st = console::win_state;

constexpr std::uint32_t SHIFT = st::shift, CTRL = st::left_ctrl, RCTRL = st::right_ctrl, ALT = st::left_alt,
                        RALT = st::right_alt, ENH = st::enhanced;

WinKeyEvent down(std::uint16_t vk, std::uint16_t ch = 0, std::uint32_t state = 0, std::uint16_t repeat = 1) {
    return WinKeyEvent{true, repeat, vk, 0, ch, state};
}
WinKeyEvent up(std::uint16_t vk, std::uint16_t ch = 0, std::uint32_t state = 0) {
    return WinKeyEvent{false, 1, vk, 0, ch, state};
}

Codes mapped(const WinKeyEvent& e) {
    Codes out;
    EXPECT_EQ(console::win_key_codes(e, out), console::WinKey::codes);
    return out;
}

// What the Unix decoder makes of a terminal's bytes, the input then ended.
Codes decoded(const std::string& bytes) {
    console::KeyDecoder d;
    Codes out;
    for (char b : bytes) d.feed(static_cast<std::uint8_t>(b), 0, out);
    d.finish(out);
    return out;
}

std::string utf8(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(WinKeys, EventsGiveTheirDosCodes) {
    struct Case {
        const char* name;
        WinKeyEvent event;
        Codes want;
    };
    const Case cases[] = {
        {"a", down('A', 'a'), {'a'}},
        {"Shift+a", down('A', 'A', SHIFT), {'A'}},
        {"Enter", down(0x0D, 13), {13}},
        {"Backspace", down(0x08, 8), {8}},
        {"Tab", down(0x09, 9), {9}},
        {"Ctrl+A", down('A', 1, CTRL), {1}},
        {"e acute from the layout", down(0, 0xE9), {130}},
        {"euro sign: code page 437 has none", down(0, 0x20AC), {}},
        {"half of a surrogate pair", down(0, 0xD83D), {}},
        {"Esc under wine: the key, no character", WinKeyEvent{true, 1, 0x1B, 1, 0, 0}, {27}},
        {"Esc on Windows", down(0x1B, 27), {27}},
        {"Up as wine sends it", WinKeyEvent{true, 1, 0x26, 72, 0, 0}, {0, 72}},
        {"Down", down(0x28, 0, ENH), {0, 80}},
        {"Left", down(0x25, 0, ENH), {0, 75}},
        {"Right", down(0x27, 0, ENH), {0, 77}},
        {"PageUp", down(0x21), {0, 73}},
        {"PageDown", down(0x22), {0, 81}},
        {"Home", down(0x24), {0, 71}},
        {"End", down(0x23), {0, 79}},
        {"Insert", down(0x2D), {0, 82}},
        {"Delete", down(0x2E), {0, 83}},
        {"F1", down(0x70), {0, 59}},
        {"F10", down(0x79), {0, 68}},
        {"F11", down(0x7A), {0, 133}},
        {"F12", down(0x7B), {0, 134}},
        {"Shift+Up", down(0x26, 0, SHIFT), {0, 72}},
        {"Ctrl+Up", down(0x26, 0, CTRL), {0, 141}},
        {"right Ctrl+Down", down(0x28, 0, RCTRL | ENH), {0, 145}},
        {"Alt+Up", down(0x26, 0, ALT), {0, 152}},
        {"Ctrl+Alt+PageDown: Alt wins", down(0x22, 0, CTRL | ALT), {0, 161}},
        {"Shift+F1", down(0x70, 0, SHIFT), {0, 84}},
        {"Ctrl+F12", down(0x7B, 0, CTRL), {0, 138}},
        {"Alt+F12", down(0x7B, 0, ALT), {0, 140}},
        {"keypad End, NumLock off", down(0x23), {0, 79}},
        {"keypad 1, NumLock on", down(0x61, '1'), {'1'}},
        {"Alt+a", down('A', 'a', ALT), {0, 30}},
        {"right Alt+q", down('Q', 'q', RALT), {0, 16}},
        {"Alt+Shift+A", down('A', 'A', ALT | SHIFT), {0, 30}},
        {"Alt+1", down('1', '1', ALT), {0, 120}},
        {"Alt+Enter", down(0x0D, 13, ALT), {0, 28}},
        {"Alt+x with no character", down('X', 0, ALT), {0, 45}},
        {"Alt+a umlaut: the character", down(0, 0xE4, ALT), {132}},
        {"Alt+! : DOS has no code", down('1', '!', ALT | SHIFT), {}},
        {"AltGr+Q types @ (German layout)", down('Q', '@', RALT | CTRL), {'@'}},
        {"Shift+Tab", down(0x09, 9, SHIFT), {0, 15}},
        {"Ctrl+@", down('2', 0, CTRL | SHIFT), {0, 3}},
        {"a released", up('A', 'a'), {}},
        {"Down released", up(0x28), {}},
        {"Alt released after keypad digits: the character typed", up(0x12, 0xE9), {130}},
        {"Alt released, nothing typed", up(0x12), {}},
        {"Shift alone", down(0x10, 0, SHIFT), {}},
        {"Ctrl alone", down(0x11, 0, CTRL), {}},
        {"Alt alone", down(0x12, 0, ALT), {}},
        {"left Shift by its own code", down(0xA0, 0, SHIFT), {}},
        {"Caps Lock", down(0x14), {}},
        {"Windows key", down(0x5B), {}},
        {"Num Lock", down(0x90), {}},
        {"a sequence wine does not know", WinKeyEvent{true, 1, 0, 0, 0, 0}, {}},
        {"Down held: three repeats", down(0x28, 0, 0, 3), {0, 80, 0, 80, 0, 80}},
        {"x held: two repeats", down('X', 'x', 0, 2), {'x', 'x'}},
        {"a repeat count of 0 is one press", down('X', 'x', 0, 0), {'x'}},
    };
    for (const Case& c : cases) EXPECT_EQ(mapped(c.event), c.want) << c.name;
}

TEST(WinKeys, CtrlCAsAKeyEndsTheReaderAndGivesNoCode) {
    const WinKeyEvent interrupts[] = {
        down('C', 3, CTRL),          // processed input off: Ctrl-C is a key
        down('C', 3, RCTRL, 4),      // held down
        down(0x03, 0, CTRL | ENH),   // Ctrl-Break
    };
    for (const WinKeyEvent& e : interrupts) {
        Codes out{'k'};
        EXPECT_EQ(console::win_key_codes(e, out), console::WinKey::interrupt) << e.virtual_key;
        EXPECT_EQ(out, Codes{'k'});
    }
    EXPECT_EQ(mapped(up('C', 3, CTRL)), Codes{});  // its release is nothing
}

TEST(WinKeys, ExtendedKeysUnderEveryModifierMatchTheUnixDecoder) {
    struct Key {
        std::uint16_t vk;
        std::string csi;  // xterm's form: a final letter, or "n~"
    };
    const Key keys[] = {
        {0x26, "A"},   {0x28, "B"},   {0x27, "C"},   {0x25, "D"},   {0x24, "H"},   {0x23, "F"},
        {0x21, "5~"},  {0x22, "6~"},  {0x2D, "2~"},  {0x2E, "3~"},  {0x70, "P"},   {0x71, "Q"},
        {0x72, "R"},   {0x73, "S"},   {0x74, "15~"}, {0x75, "17~"}, {0x76, "18~"}, {0x77, "19~"},
        {0x78, "20~"}, {0x79, "21~"}, {0x7A, "23~"}, {0x7B, "24~"},
    };
    for (const Key& k : keys) {
        for (int mods = 0; mods < 8; ++mods) {  // xterm's bits: 1 Shift, 2 Alt, 4 Ctrl
            const bool tilde = k.csi.back() == '~';
            const std::string number = tilde ? k.csi.substr(0, k.csi.size() - 1) : "1";
            std::string seq = "\x1b[";
            if (mods) seq += number + ";" + std::to_string(1 + mods) + (tilde ? "~" : k.csi);
            else seq += k.csi;
            const std::uint32_t state = ((mods & 1) ? SHIFT : 0) | ((mods & 2) ? ALT : 0) | ((mods & 4) ? CTRL : 0);
            EXPECT_EQ(mapped(down(k.vk, 0, state)), decoded(seq)) << "vk " << k.vk << " mods " << mods;
        }
    }
}

TEST(WinKeys, TypedCharactersWithAndWithoutAltMatchTheUnixDecoder) {
    // Printable ASCII plain and with Alt (a terminal sends ESC before it),
    // and the control characters a Ctrl chord types.
    for (std::uint16_t ch = 0x20; ch < 0x7F; ++ch) {
        const std::string text(1, static_cast<char>(ch));
        EXPECT_EQ(mapped(down(0, ch)), decoded(text)) << ch;
        EXPECT_EQ(mapped(down(0, ch, ALT)), decoded("\x1b" + text)) << "Alt " << ch;
    }
    for (std::uint16_t ch = 1; ch < 0x20; ++ch) {
        if (ch == 3) continue;  // Ctrl-C: a signal on Unix, the end here
        EXPECT_EQ(mapped(down(0, ch, CTRL)), decoded(std::string(1, static_cast<char>(ch)))) << ch;
    }
    // Every character of the Basic Multilingual Plane outside ASCII: the
    // code page 437 code where there is one, nothing where there is none.
    int with_code = 0;
    for (std::uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const Codes want = decoded(utf8(cp));
        ASSERT_EQ(mapped(down(0, static_cast<std::uint16_t>(cp))), want) << std::hex << cp;
        with_code += !want.empty();
    }
    EXPECT_EQ(with_code, 80);  // the upper half's letters and signs  // the table is in use, not all empty
}

// A read takes the console's events up to the first that is a key, and
// leaves the rest queued: what is typed behind Esc is the shell's. A look
// for the code there now (the second code behind Esc) ends at a key that
// gives none, so that it and the command typed after it stay whole.
TEST(WinKeys, AReadTakesEventsThroughTheFirstKeyOnly) {
    using Events = std::vector<std::optional<WinKeyEvent>>;
    using console::WinRead;
    const WinKeyEvent esc = down(0x1B, 0x1B), e = down('E', 'e'), shift = down(0x10, 0, SHIFT);
    const WinKeyEvent cyrillic_pe = down(0, 0x43F), euro = down(0, 0x20AC);
    struct Case {
        const char* name;
        Events events;
        std::size_t waiting, now;  // taken by a wait, by a look for a code now
    };
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"Esc, then a command", {esc, up(0x1B, 0x1B), e, up('E', 'e')}, 1, 1},
        {"a mouse event and a key-up ahead of Esc", {std::nullopt, up('X', 'x'), esc, e}, 3, 3},
        {"a modifier alone gives no code", {shift, down('E', 'E', SHIFT), e}, 2, 2},
        {"Ctrl-C as a key is taken, and what follows left", {down('C', 3, CTRL), e}, 1, 1},
        {"nothing that gives codes: all of it", {std::nullopt, up('E', 'e'), shift}, 3, 3},
        {"behind Esc, a letter code page 437 lacks, then a command",
         {up(0x1B, 0x1B), cyrillic_pe, up(0, 0x43F), e}, 4, 1},
        {"a key that gives no code first", {euro, up(0, 0x20AC), e}, 3, 0},
        {"an emoji: two halves, neither a code", {down(0, 0xD83D), down(0, 0xDE00), e}, 3, 0},
        {"Shift, then a capital that gives no code", {shift, down(0, 0x41F, SHIFT), e}, 3, 1},
        {"a word of such letters before Enter",
         {cyrillic_pe, down(0, 0x440), down(0, 0x438), down(0x0D, 13)}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(console::win_events_to_take(c.events, WinRead::wait), c.waiting);
        EXPECT_EQ(console::win_events_to_take(c.events, WinRead::now), c.now);
    }
}

// Keys come from a pipe, the console's queue is read for its resizes: the
// events before the first key pressed are taken, the rest left queued.
TEST(WinKeys, WithKeysFromAPipeTheConsolesKeysStay) {
    using Events = std::vector<std::optional<WinKeyEvent>>;
    struct Case {
        const char* name;
        Events events;
        std::size_t taken;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"a resize, and Enter's release from the line that started the reader",
         {std::nullopt, up(0x0D, 13), std::nullopt}, 3},
        {"a key typed on the console, and a resize behind it", {std::nullopt, down('E', 'e'), std::nullopt}, 1},
        // A modifier alone gives a shell nothing (a key typed under it
        // carries its state), and one pressed for a zoom (Ctrl and the
        // wheel) or a snap (the Windows key) must not hide the resize.
        {"modifiers pressed alone and released, a resize among them",
         {down(0x11, 0, CTRL), std::nullopt, up(0x11), down(0x5B), std::nullopt, up(0x5B)}, 6},
        {"a key typed under Shift: Shift's press taken, the key and all behind it stay",
         {down(0x10, 0, SHIFT), down('E', 'E', SHIFT), std::nullopt, up(0x10)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(console::win_events_before_key(c.events), c.taken);
    }
}

}  // namespace
