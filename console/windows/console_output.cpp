// Frames as cells on a console's screen buffer.
#include "console/windows/console_output.h"

namespace console {
namespace {

SMALL_RECT small_rect(const CellRect& r) {
    return SMALL_RECT{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
                      static_cast<SHORT>(r.bottom)};
}

WORD found_attributes(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return GetConsoleScreenBufferInfo(out, &info) ? info.wAttributes : WORD{0x07};
}

}  // namespace

void ConsoleCalls::write(const CellRect& r, const ConsoleCell* cells) {
    const std::size_t n = static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height());
    buf_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        buf_[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].ch);
        buf_[i].Attributes = cells[i].attr;
    }
    SMALL_RECT region = small_rect(r);
    WriteConsoleOutputW(out_, buf_.data(), COORD{static_cast<SHORT>(r.width()), static_cast<SHORT>(r.height())},
                        COORD{0, 0}, &region);
}

bool ConsoleCalls::scroll(const CellRect& r, int count, ConsoleCell fill) {
    // The source is cut to the rows that stay, so the destination never
    // lies outside the buffer: wine refuses that, where Windows clips.
    const int n = count > 0 ? count : -count;
    const SMALL_RECT clip = small_rect(r);
    SMALL_RECT source = clip;
    if (count > 0) source.Top = static_cast<SHORT>(r.top + n);
    else source.Bottom = static_cast<SHORT>(r.bottom - n);
    const COORD dest{static_cast<SHORT>(r.left), static_cast<SHORT>(count > 0 ? r.top : r.top + n)};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = static_cast<WCHAR>(fill.ch);
    blank.Attributes = fill.attr;
    return ScrollConsoleScreenBufferW(out_, &source, &clip, dest, &blank) != 0;
}

void ConsoleCalls::set_cursor(int col, int row) {
    SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(col), static_cast<SHORT>(row)});
}

std::optional<CellRect> ConsoleCalls::visible() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return std::nullopt;
    return CellRect{info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom};
}

bool ConsoleCalls::show(const CellRect& window) {
    const SMALL_RECT r = small_rect(window);
    return SetConsoleWindowInfo(out_, TRUE, &r) != 0;
}

bool OutputCalls::readable_buffer(void* h) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return GetConsoleScreenBufferInfo(h, &info) != 0;
}

bool OutputCalls::console_output(void* h) {
    // Writing nothing needs only write access, and succeeds only on a
    // console: not on a file, a pipe or the NUL device.
    DWORD written = 0;
    return GetFileType(h) == FILE_TYPE_CHAR && WriteConsoleW(h, L"", 0, &written, nullptr) != 0;
}

void* OutputCalls::open_console_output() {
    HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

void OutputCalls::close(void* h) { CloseHandle(h); }

ConsoleOutput::ConsoleOutput(HANDLE out)
    : out_(out), attributes_(found_attributes(out)), calls_(out), screen_(calls_, calls_, attributes_) {
    GetConsoleMode(out_, &mode_);
    GetConsoleCursorInfo(out_, &cursor_);
    screen_.start();
}

void ConsoleOutput::restore() {
    SetConsoleMode(out_, mode_);
    SetConsoleTextAttribute(out_, attributes_);
    SetConsoleCursorInfo(out_, &cursor_);
}

// The frame stays; the cursor goes to the line below it. A line feed on
// the frame's last row takes it there (scrolling the buffer when that row
// is its last) in a way wine's terminal output follows too.
void ConsoleOutput::interrupted() {
    const int col = screen_.cells().window().left, row = screen_.cells().last_row();
    calls_.set_cursor(col, row);
    DWORD written = 0;
    if ((mode_ & ENABLE_PROCESSED_OUTPUT) && WriteConsoleW(out_, L"\n", 1, &written, nullptr)) return;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    if (row + 1 < info.dwSize.Y) {
        calls_.set_cursor(col, row + 1);
    } else {
        calls_.scroll({0, 0, info.dwSize.X - 1, row}, 1, ConsoleCell{' ', static_cast<std::uint16_t>(attributes_ & 0xFF)});
        calls_.set_cursor(col, row);
    }
}

}  // namespace console
