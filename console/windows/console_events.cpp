// The console's input queue watched for its resizes while keys come from
// elsewhere.
#include "console/windows/console_events.h"

#include "console/windows/win_console.h"

namespace console {

ConsoleEvents::ConsoleEvents(HANDLE in, DWORD mode) : in_(in), mode_(mode), records_(64) {
    SetConsoleMode(in_, reader_input_mode(mode_));
}

void ConsoleEvents::restore() { SetConsoleMode(in_, mode_); }

bool ConsoleEvents::take(InputNews& news) {
    for (;;) {
        DWORD n = 0;
        if (!PeekConsoleInputW(in_, records_.data(), static_cast<DWORD>(records_.size()), &n)) return false;
        if (n == 0) return true;
        events_.clear();
        for (DWORD i = 0; i < n; ++i) {
            const INPUT_RECORD& r = records_[i];
            if (r.EventType != KEY_EVENT) {
                events_.emplace_back();
                continue;
            }
            WinKeyEvent e;
            e.key_down = r.Event.KeyEvent.bKeyDown != 0;
            e.virtual_key = r.Event.KeyEvent.wVirtualKeyCode;
            events_.push_back(e);
        }
        const std::size_t take = win_events_before_key(events_);
        if (take == 0) return false;
        for (std::size_t i = 0; i < take; ++i)
            if (records_[i].EventType == WINDOW_BUFFER_SIZE_EVENT) news.resized = true;
        DWORD got = 0;
        if (!ReadConsoleInputW(in_, records_.data(), static_cast<DWORD>(take), &got)) return false;
        if (take < n) return false;  // a key pressed is next
    }
}

}  // namespace console
