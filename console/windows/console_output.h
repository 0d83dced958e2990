// Frames as cells on a console's screen buffer, through the console API.
#pragma once

#include <vector>

#include "console/windows/console_screen.h"
#include "console/windows/win_console.h"
#include "console/windows/win_parts.h"

namespace console {

// The renderer's calls and the window's, made on the real screen buffer.
class ConsoleCalls final : public CellConsole, public ConsoleWindow {
public:
    explicit ConsoleCalls(HANDLE out) : out_(out) {}

    void write(const CellRect& r, const ConsoleCell* cells) override;
    bool scroll(const CellRect& r, int count, ConsoleCell fill) override;
    void set_cursor(int col, int row) override;
    std::optional<CellRect> visible() override;
    bool show(const CellRect& window) override;

private:
    HANDLE out_;
    std::vector<CHAR_INFO> buf_;
};

// The probe of an output handle, through the console calls.
class OutputCalls final : public OutputProbe {
public:
    bool readable_buffer(void* h) override;
    bool console_output(void* h) override;
    void* open_console_output() override;
    void close(void* h) override;
};

class ConsoleOutput final : public WinOutput {
public:
    // out: a readable console screen buffer.
    explicit ConsoleOutput(HANDLE out);

    void show(Screen& screen) override { screen_.show(screen); }
    void finish(Screen& screen) override { screen_.finish(screen); }
    void interrupted() override;
    void resized() override { screen_.resized(); }
    void restore() override;

private:
    HANDLE out_;
    DWORD mode_ = 0;
    CONSOLE_CURSOR_INFO cursor_{};
    WORD attributes_ = 0x07;
    ConsoleCalls calls_;
    ConsoleScreen screen_;
};

}  // namespace console
