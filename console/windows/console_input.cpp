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

bool ConsoleInput::read(DWORD timeout, HANDLE wake, Arrival& in, InputNews& news) {
    HANDLE wait[2] = {in_, wake};
    const DWORD got = WaitForMultipleObjects(2, wait, FALSE, timeout);
    if (got == WAIT_FAILED) return false;
    if (got != WAIT_OBJECT_0) return true;  // timed out, or Ctrl-C for the host
    // Each key event yields at least two codes when it yields any.
    records_.resize(std::max<std::size_t>(1, std::min<std::size_t>(64, in.room / 2)));
    DWORD n = 0;
    if (!ReadConsoleInputW(in_, records_.data(), static_cast<DWORD>(records_.size()), &n)) return false;
    for (DWORD i = 0; i < n && !news.interrupt_key; ++i) {
        const INPUT_RECORD& r = records_[i];
        if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) news.resized = true;
        if (r.EventType != KEY_EVENT) continue;  // mouse, focus and menu events
        const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
        const WinKeyEvent e{k.bKeyDown != 0, k.wRepeatCount, k.wVirtualKeyCode, k.wVirtualScanCode,
                            static_cast<std::uint16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
        codes_.clear();
        if (win_key_codes(e, codes_) == WinKey::interrupt) news.interrupt_key = true;
        // A repeat count beyond the queue's room is cut, as a full queue would.
        const std::size_t fit = std::min(codes_.size(), in.room - std::min(in.room, in.codes.size()));
        in.codes.insert(in.codes.end(), codes_.begin(), codes_.begin() + static_cast<std::ptrdiff_t>(fit));
    }
    return true;
}

}  // namespace console
