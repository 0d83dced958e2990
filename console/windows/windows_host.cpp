// The Windows host: keys from the console's input events or a pipe, frames
// as cells on the console or as escape sequences, Ctrl-C through the
// control handler; the halves are chosen once, at open.
#include <optional>

#include "console/escape/keys.h"
#include "console/input_loop.h"
#include "console/windows/console_input.h"
#include "console/windows/console_output.h"
#include "console/windows/pipe_input.h"
#include "console/windows/stream_output.h"

namespace console {
namespace {

// How a console program ends on Ctrl-C (STATUS_CONTROL_C_EXIT).
constexpr UINT INTERRUPTED_EXIT = 0xC000013A;

// How long the control handler leaves the reader's own thread to hand the
// console back before it does so itself.
constexpr DWORD HAND_BACK_GRACE_MS = 2000;

HANDLE ctrl_event = nullptr;     // set by the control handler
volatile LONG ctrl_pressed = 0;  // Ctrl-C or Ctrl-Break came
volatile LONG handed_back = 0;   // the console's modes are restored

class WindowsHost final : public HostIo {
public:
    void open();
    void close();
    // From the control handler's thread, when the reader's thread is stuck.
    void restore_modes();

    bool read(int timeout_ms, Arrival& in) override;
    void show(Screen& screen) override { output_->show(screen); }
    void service() override;
    std::int64_t now_ms() override { return static_cast<std::int64_t>(GetTickCount64()); }
    bool input_waiting() override { return input_->key_waiting(); }
    // Ctrl-L: drawn whole again, as after a resize, in the frame's window
    // (brought back if the user scrolled away).
    void repaint() override { output_->resized(); }

private:
    [[noreturn]] void interrupted();

    HANDLE out_ = INVALID_HANDLE_VALUE;
    bool out_opened_ = false;  // out_ is CONOUT$, opened here
    InputNews news_;

    std::optional<ConsoleInput> console_in_;
    std::optional<ConsoleEvents> console_events_;  // beside piped keys, on CONIN$
    HANDLE conin_ = INVALID_HANDLE_VALUE;          // opened here for them
    std::optional<PipeInput> pipe_in_;
    std::optional<ConsoleOutput> console_out_;
    std::optional<StreamOutput> stream_out_;
    WinInput* input_ = nullptr;
    WinOutput* output_ = nullptr;

    KeyDecoder decoder_;
    InputLoop loop_{*this, &decoder_};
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
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    OutputCalls probe;
    const OutputChoice output = choose_output(GetStdHandle(STD_OUTPUT_HANDLE), probe);
    out_ = output.handle;
    out_opened_ = output.opened;
    ctrl_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_ctrl, TRUE);
    InterlockedExchange(&handed_back, 0);

    if (DWORD mode = 0; GetConsoleMode(in, &mode)) {
        input_ = &console_in_.emplace(in, mode);
    } else {
        // Keys from a pipe or a file, the frame on the console: the
        // console's input is still the reader's for its mode (QuickEdit
        // off, so that a click holds no output) and its resizes.
        if (output.cells) {
            conin_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
            if (DWORD mode = 0; conin_ != INVALID_HANDLE_VALUE && GetConsoleMode(conin_, &mode))
                console_events_.emplace(conin_, mode);
        }
        input_ = &pipe_in_.emplace(in, console_events_ ? &*console_events_ : nullptr);
    }
    if (output.cells) output_ = &console_out_.emplace(out_);
    else output_ = &stream_out_.emplace(out_);
    con_attach(&loop_);
}

void WindowsHost::restore_modes() {
    if (InterlockedExchange(&handed_back, 1)) return;
    input_->restore();
    output_->restore();
}

void WindowsHost::close() {
    output_->finish(con_screen());
    restore_modes();
    SetConsoleCtrlHandler(on_ctrl, FALSE);
    con_attach(nullptr);
    if (out_opened_) CloseHandle(out_);
    if (conin_ != INVALID_HANDLE_VALUE) CloseHandle(conin_);
}

void WindowsHost::interrupted() {
    restore_modes();
    output_->interrupted();
    ExitProcess(INTERRUPTED_EXIT);
}

void WindowsHost::service() {
    if (ctrl_pressed || news_.interrupt_key) interrupted();
    if (news_.resized) {
        news_.resized = false;
        output_->resized();
    }
}

bool WindowsHost::read(int timeout_ms, Arrival& in) {
    if (output_->dead()) return false;  // nothing can be shown any more
    const DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    return input_->read(timeout, ctrl_event, in, news_);
}

}  // namespace
}  // namespace console

// The seam viewer/main.cpp calls, the same on every host.
void console::host_open() { the_host.open(); }
void console::host_close() { the_host.close(); }
