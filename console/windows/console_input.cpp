// Keys from a console's input events.
#include "console/windows/console_input.h"

#include <algorithm>

#include "console/windows/win_console.h"
#include "console/windows/win_keys.h"

namespace console {

ConsoleInput::ConsoleInput(HANDLE in, DWORD mode) : in_(in), mode_(mode) {
    SetConsoleMode(in_, reader_input_mode(mode_));  // QuickEdit off among the rest
}

void ConsoleInput::restore() {
    // Keys still queued stay: typed after Esc, they are the shell's.
    SetConsoleMode(in_, mode_);  // QuickEdit as found, too
}

namespace {

std::optional<WinKeyEvent> key_event(const INPUT_RECORD& r) {
    if (r.EventType != KEY_EVENT) return std::nullopt;
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    return WinKeyEvent{k.bKeyDown != 0, k.wRepeatCount, k.wVirtualKeyCode, k.wVirtualScanCode,
                       static_cast<std::uint16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
}

}  // namespace

// The head of the queue looked at without taking it: how many of its
// events a read takes, and whether one of them is a key.
std::size_t ConsoleInput::peek(std::size_t most, WinRead how, bool& key) {
    records_.resize(std::max<std::size_t>(1, std::min<std::size_t>(64, most)));
    DWORD n = 0;
    if (!PeekConsoleInputW(in_, records_.data(), static_cast<DWORD>(records_.size()), &n)) n = 0;
    events_.clear();
    for (DWORD i = 0; i < n; ++i) events_.push_back(key_event(records_[i]));
    const std::size_t take = win_events_to_take(events_, how);
    key = take > 0 && events_[take - 1] && codes_of(*events_[take - 1]);
    return take;
}

bool ConsoleInput::codes_of(const WinKeyEvent& e) {
    codes_.clear();
    return win_key_codes(e, codes_) == WinKey::interrupt || !codes_.empty();
}

bool ConsoleInput::key_waiting() {
    bool key = false;
    peek(64, WinRead::wait, key);
    return key;
}

bool ConsoleInput::read(DWORD timeout, HANDLE wake, Arrival& in, InputNews& news) {
    HANDLE wait[2] = {in_, wake};
    const DWORD got = WaitForMultipleObjects(2, wait, FALSE, timeout);
    if (got == WAIT_FAILED) return false;
    if (got != WAIT_OBJECT_0) return true;  // timed out, or Ctrl-C for the host
    // Each key event yields at least two codes when it yields any. Only
    // the events up to the first key are taken; a read that does not wait
    // looks for a code there now, which a key that gives none is not.
    bool key = false;
    const std::size_t take = peek(in.room / 2, timeout == 0 ? WinRead::now : WinRead::wait, key);
    if (take == 0) return true;
    records_.resize(take);
    DWORD n = 0;
    if (!ReadConsoleInputW(in_, records_.data(), static_cast<DWORD>(records_.size()), &n)) return false;
    for (DWORD i = 0; i < n && !news.interrupt_key; ++i) {
        const INPUT_RECORD& r = records_[i];
        if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) news.resized = true;
        const std::optional<WinKeyEvent> e = key_event(r);
        if (!e) continue;  // mouse, focus and menu events
        codes_.clear();
        if (win_key_codes(*e, codes_) == WinKey::interrupt) news.interrupt_key = true;
        // A repeat count beyond the queue's room is cut, as a full queue would.
        const std::size_t fit = std::min(codes_.size(), in.room - std::min(in.room, in.codes.size()));
        in.codes.insert(in.codes.end(), codes_.begin(), codes_.begin() + static_cast<std::ptrdiff_t>(fit));
    }
    return true;
}

}  // namespace console
