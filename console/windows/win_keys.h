// Windows console key events to the DOS codes the Unix key decoder gives
// for the same keys. Pure (no windows.h), so every system tests it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace console {

// The fields of a KEY_EVENT_RECORD.
struct WinKeyEvent {
    bool key_down = true;
    std::uint16_t repeat_count = 1;
    std::uint16_t virtual_key = 0;
    std::uint16_t scan_code = 0;
    std::uint16_t unicode_char = 0;  // one UTF-16 unit
    std::uint32_t control_keys = 0;  // dwControlKeyState
};

// dwControlKeyState bits as the console numbers them (lower case, so they
// never meet the macros of the same meaning in windows.h).
namespace win_state {
constexpr std::uint32_t right_alt = 0x0001, left_alt = 0x0002, right_ctrl = 0x0004, left_ctrl = 0x0008,
                        shift = 0x0010, enhanced = 0x0100;
}

enum class WinKey {
    codes,      // the event's codes, if any, were appended
    interrupt,  // Ctrl-C or Ctrl-Break that came as a key: hand back and end
};

// Appends the codes one event gives, as often as its repeat count says.
WinKey win_key_codes(const WinKeyEvent& event, std::vector<std::uint8_t>& out);

// How a read takes the console's events: waiting for a key, or only
// looking for a code that is there now (the second code of a key, which
// any key typed right behind it gives).
enum class WinRead { wait, now };

// Of the events at the head of the console's input queue (none where one
// is not a key event), how many a read takes: up to the first that gives
// codes, or all when none does. Releases and modifiers pressed alone give
// nothing and are passed over. Any other key pressed that gives no code
// (a character code page 437 lacks) is taken by a wait, as a key the
// reader ignores; a look for a code now stops before it, so that it and
// what follows stay queued. What is behind the taken events stays, so
// keys typed after the one that ends the reader are the shell's.
std::size_t win_events_to_take(const std::vector<std::optional<WinKeyEvent>>& events, WinRead read);

// Of the events at the head of the console's queue while keys come from
// elsewhere (a pipe), how many come before the first key pressed: those
// are taken, for the resizes among them, and the key and all behind it
// stay for the shell. A modifier pressed alone is no key here: it gives
// the shell nothing, and a key typed under it carries its state.
std::size_t win_events_before_key(const std::vector<std::optional<WinKeyEvent>>& events);

}  // namespace console
