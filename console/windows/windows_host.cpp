// The Windows console host: cells, scrolls and the cursor through the classic
// console API, key events read with a wait, Ctrl-C through the control handler.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/cells/cell_render.h"
#include "console/escape/keys.h"
#include "console/escape/render.h"
#include "console/input_loop.h"
#include "console/host.h"
#include "console/windows/win_console.h"
#include "console/windows/win_keys.h"

namespace console {
namespace {

// How a console program ends on Ctrl-C (STATUS_CONTROL_C_EXIT).
constexpr UINT INTERRUPTED_EXIT = 0xC000013A;

// How long the control handler leaves the reader's own thread to hand the
// console back before it does so itself.
constexpr DWORD HAND_BACK_GRACE_MS = 2000;

SMALL_RECT small_rect(const CellRect& r) {
    return SMALL_RECT{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
                      static_cast<SHORT>(r.bottom)};
}

// The renderer's calls, made on the real screen buffer.
class ConsoleCalls final : public CellConsole {
public:
    HANDLE out = INVALID_HANDLE_VALUE;

    void write(const CellRect& r, const ConsoleCell* cells) override {
        const std::size_t n = static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height());
        buf_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            buf_[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].ch);
            buf_[i].Attributes = cells[i].attr;
        }
        SMALL_RECT region = small_rect(r);
        WriteConsoleOutputW(out, buf_.data(), COORD{static_cast<SHORT>(r.width()), static_cast<SHORT>(r.height())},
                            COORD{0, 0}, &region);
    }
    bool scroll(const CellRect& r, int count, ConsoleCell fill) override {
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
        return ScrollConsoleScreenBufferW(out, &source, &clip, dest, &blank) != 0;
    }
    void set_cursor(int col, int row) override {
        SetConsoleCursorPosition(out, COORD{static_cast<SHORT>(col), static_cast<SHORT>(row)});
    }

private:
    std::vector<CHAR_INFO> buf_;
};

// The probe of an output handle, through the console calls.
class OutputCalls final : public OutputProbe {
public:
    bool readable_buffer(void* h) override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        return GetConsoleScreenBufferInfo(h, &info) != 0;
    }
    bool console_output(void* h) override {
        // Writing nothing needs only write access, and succeeds only on a
        // console: not on a file, a pipe or the NUL device.
        DWORD written = 0;
        return GetFileType(h) == FILE_TYPE_CHAR && WriteConsoleW(h, L"", 0, &written, nullptr) != 0;
    }
    void* open_console_output() override {
        HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        return h == INVALID_HANDLE_VALUE ? nullptr : h;
    }
    void close(void* h) override { CloseHandle(h); }
};

// Standard input that is not a console (a pipe or a file) cannot be waited
// on, so a thread reads it and hands each block over through two events.
struct PipeReader {
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE ready = nullptr;  // set by the thread: buf holds len bytes, or ended
    HANDLE taken = nullptr;  // set by the reader: buf may be filled again
    unsigned char buf[InputLoop::READ_BYTES] = {};
    DWORD len = 0, pos = 0;
    bool ended = false;
    bool holding = false;  // the reader owns buf (between ready and taken)

    static DWORD WINAPI run(void* arg) {
        auto* p = static_cast<PipeReader*>(arg);
        for (;;) {
            DWORD n = 0;
            const BOOL ok = ReadFile(p->in, p->buf, sizeof p->buf, &n, nullptr);
            p->len = n;
            p->pos = 0;
            p->ended = !ok || n == 0;
            SetEvent(p->ready);
            if (p->ended) return 0;
            WaitForSingleObject(p->taken, INFINITE);
        }
    }
};

HANDLE ctrl_event = nullptr;        // set by the control handler
volatile LONG ctrl_pressed = 0;     // Ctrl-C or Ctrl-Break came
volatile LONG handed_back = 0;      // the console's modes are restored

class WindowsHost final : public HostIo {
public:
    void open();
    void close();
    // From the control handler's thread, when the reader's thread is stuck.
    void restore_modes();

    // The host loop's I/O: console events and cells, or a pipe's bytes.
    bool read(int timeout_ms, Arrival& in) override;
    void show(Screen& screen) override;
    void service() override;
    std::int64_t now_ms() override { return static_cast<std::int64_t>(GetTickCount64()); }

private:
    bool read_console(DWORD timeout, Arrival& in);
    bool read_pipe(DWORD timeout, Arrival& in);
    void read_window(bool moved_too);
    [[noreturn]] void interrupted();
    void send(const std::string& bytes);

    HANDLE in_ = INVALID_HANDLE_VALUE, out_ = INVALID_HANDLE_VALUE;
    bool in_console_ = false, out_console_ = false;
    bool out_opened_ = false;  // out_ is CONOUT$, opened here
    DWORD in_mode_ = 0, out_mode_ = 0;
    CONSOLE_CURSOR_INFO cursor_{};
    WORD attributes_ = 0x07;
    bool resized_ = false, interrupt_key_ = false, out_dead_ = false;

    KeyDecoder decoder_;
    InputLoop loop_{*this, &decoder_};
    CellRenderer cells_;
    ConsoleCalls calls_;
    Renderer bytes_;  // escape sequences, for output that is not a console
    std::string frame_;
    PipeReader pipe_;
    std::vector<INPUT_RECORD> records_;
    std::vector<std::uint8_t> codes_;
};

WindowsHost the_host;

BOOL WINAPI on_ctrl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;  // closing: the default
    InterlockedExchange(&ctrl_pressed, 1);
    SetEvent(ctrl_event);
    // The reader's thread hands the console back and ends the process; should
    // it be stuck in a console call, end from here.
    Sleep(HAND_BACK_GRACE_MS);
    the_host.restore_modes();
    ExitProcess(INTERRUPTED_EXIT);
}

void WindowsHost::open() {
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    in_console_ = GetConsoleMode(in_, &in_mode_) != 0;
    OutputCalls probe;
    const OutputChoice output = choose_output(GetStdHandle(STD_OUTPUT_HANDLE), probe);
    out_ = output.handle;
    out_console_ = output.cells;
    out_opened_ = output.opened;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out_console_) GetConsoleScreenBufferInfo(out_, &info);
    calls_.out = out_;
    ctrl_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_ctrl, TRUE);
    InterlockedExchange(&handed_back, 0);

    if (in_console_) {
        SetConsoleMode(in_, reader_input_mode(in_mode_));  // QuickEdit off among the rest
    } else {
        pipe_.in = in_;
        pipe_.ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        pipe_.taken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (HANDLE t = CreateThread(nullptr, 0, PipeReader::run, &pipe_, 0, nullptr)) CloseHandle(t);
        else pipe_.ended = pipe_.holding = true;  // no way to read: an ended input
    }
    if (out_console_) {
        GetConsoleMode(out_, &out_mode_);
        GetConsoleCursorInfo(out_, &cursor_);
        attributes_ = info.wAttributes;
        cells_ = CellRenderer(info.wAttributes);
        read_window(true);
    } else {
        bytes_.set_size(0, 0);  // escape sequences at 80x25
    }
    con_attach(&loop_);
}

void WindowsHost::restore_modes() {
    if (InterlockedExchange(&handed_back, 1)) return;
    // Keys still queued stay: typed after Esc, they are the shell's.
    if (in_console_) SetConsoleMode(in_, in_mode_);  // QuickEdit as found, too
    if (out_console_) {
        SetConsoleMode(out_, out_mode_);
        SetConsoleTextAttribute(out_, attributes_);
        SetConsoleCursorInfo(out_, &cursor_);
    }
}

void WindowsHost::close() {
    Screen& screen = con_screen();
    if (out_console_) {
        cells_.finish(screen, calls_);
    } else {
        frame_.clear();
        bytes_.render(screen, frame_);
        bytes_.restore(frame_, screen.cursor_col(), screen.cursor_row());
        send(frame_);
    }
    restore_modes();
    SetConsoleCtrlHandler(on_ctrl, FALSE);
    con_attach(nullptr);
    if (out_opened_) CloseHandle(out_);
}

void WindowsHost::interrupted() {
    restore_modes();
    if (out_console_) {
        // The frame stays; the cursor goes to the line below it. A line feed
        // on the frame's last row takes it there (scrolling the buffer when
        // that row is its last) in a way wine's terminal output follows too.
        const int col = cells_.window().left, row = cells_.last_row();
        calls_.set_cursor(col, row);
        DWORD written = 0;
        if (!(out_mode_ & ENABLE_PROCESSED_OUTPUT) || !WriteConsoleW(out_, L"\n", 1, &written, nullptr)) {
            CONSOLE_SCREEN_BUFFER_INFO info{};
            GetConsoleScreenBufferInfo(out_, &info);
            if (row + 1 < info.dwSize.Y) {
                calls_.set_cursor(col, row + 1);
            } else {
                calls_.scroll({0, 0, info.dwSize.X - 1, row}, 1, ConsoleCell{' ', static_cast<std::uint16_t>(attributes_ & 0xFF)});
                calls_.set_cursor(col, row);
            }
        }
    } else {
        frame_.clear();
        bytes_.restore(frame_, 1, 0);
        send(frame_);
    }
    ExitProcess(INTERRUPTED_EXIT);
}

void WindowsHost::service() {
    if (ctrl_pressed || interrupt_key_) interrupted();
    if (resized_) {
        resized_ = false;
        read_window(true);
        cells_.invalidate();  // the buffer may have been reflowed
    }
}

void WindowsHost::read_window(bool moved_too) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const CellRect w{info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom};
    const CellRect& was = cells_.window();
    // A window the user scrolled through the buffer (the same size
    // elsewhere) goes back to the frame, so that the frame drawn next is
    // seen; a new size moves the frame instead.
    if (moved_too || w.width() != was.width() || w.height() != was.height()) {
        cells_.set_window(w);
    } else if (const auto back = window_back(w, was)) {
        const SMALL_RECT r = small_rect(*back);
        SetConsoleWindowInfo(out_, TRUE, &r);
    }
}

void WindowsHost::show(Screen& screen) {
    if (out_console_) {
        read_window(false);  // not every resize is reported
        cells_.render(screen, calls_);
    } else {
        send(bytes_.frame(screen));
    }
}

bool WindowsHost::read(int timeout_ms, Arrival& in) {
    if (out_dead_) return false;  // nothing can be shown any more
    const DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    return in_console_ ? read_console(timeout, in) : read_pipe(timeout, in);
}

bool WindowsHost::read_console(DWORD timeout, Arrival& in) {
    HANDLE wait[2] = {in_, ctrl_event};
    const DWORD got = WaitForMultipleObjects(2, wait, FALSE, timeout);
    if (got == WAIT_FAILED) return false;
    if (got != WAIT_OBJECT_0) return true;  // timed out, or Ctrl-C for service()
    // Each key event yields at least two codes when it yields any.
    records_.resize(std::max<std::size_t>(1, std::min<std::size_t>(64, in.room / 2)));
    DWORD n = 0;
    if (!ReadConsoleInputW(in_, records_.data(), static_cast<DWORD>(records_.size()), &n)) return false;
    for (DWORD i = 0; i < n && !interrupt_key_; ++i) {
        const INPUT_RECORD& r = records_[i];
        if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) resized_ = true;
        if (r.EventType != KEY_EVENT) continue;  // mouse, focus and menu events
        const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
        const WinKeyEvent e{k.bKeyDown != 0, k.wRepeatCount, k.wVirtualKeyCode, k.wVirtualScanCode,
                            static_cast<std::uint16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
        codes_.clear();
        if (win_key_codes(e, codes_) == WinKey::interrupt) interrupt_key_ = true;
        // A repeat count beyond the queue's room is cut, as a full queue would.
        const std::size_t fit = std::min(codes_.size(), in.room - std::min(in.room, in.codes.size()));
        in.codes.insert(in.codes.end(), codes_.begin(), codes_.begin() + static_cast<std::ptrdiff_t>(fit));
    }
    return true;
}

bool WindowsHost::read_pipe(DWORD timeout, Arrival& in) {
    if (!pipe_.holding) {
        HANDLE wait[2] = {pipe_.ready, ctrl_event};
        const DWORD got = WaitForMultipleObjects(2, wait, FALSE, timeout);
        if (got == WAIT_FAILED) return false;
        if (got != WAIT_OBJECT_0) return true;
        pipe_.holding = true;
    }
    if (pipe_.ended) return false;
    const DWORD take = std::min<DWORD>(pipe_.len - pipe_.pos, static_cast<DWORD>(in.room / 2));
    in.bytes.assign(pipe_.buf + pipe_.pos, pipe_.buf + pipe_.pos + take);
    pipe_.pos += take;
    if (pipe_.pos >= pipe_.len) {
        pipe_.holding = false;
        SetEvent(pipe_.taken);
    }
    return true;
}

void WindowsHost::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !out_dead_) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 16));
        if (WriteFile(out_, bytes.data() + done, want, &n, nullptr) && n > 0) done += n;
        else out_dead_ = true;  // the pipe's reader left
    }
}

}  // namespace
}  // namespace console

// The seam viewer/main.cpp calls, the same as the Unix host's.
void console::host_open() { the_host.open(); }
void console::host_close() { the_host.close(); }
