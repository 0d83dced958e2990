// For the wine test: a program on the same console as the reader, which it
// starts, playing steps against that console as a user and other programs
// would (keys injected as input records, the buffer resized and scrolled,
// rows written) and noting what the console then holds (rows, the window,
// the input mode) and how the reader ended. Each wait has a deadline.
// Usage: drive.exe NOTES-FILE STEP... -- PROGRAM [ARGUMENT...]
// Steps (rows are the buffer's, from 0):
//   mode               note the console's input mode
//   fill               every row of the buffer "history NNN", the cursor
//                      on the last, as after that much output
//   buffer:C:R:H       the buffer C x R, its window C x H at its top
//   window:TOP         the window moved to row TOP, its size kept
//   stray:R:TEXT       TEXT written at the start of row R
//   start              the program started, standard handles this one's
//   start-write-only   ... standard output CONOUT$ opened write-only
//   start-piped        ... standard input a pipe that pipe: writes to
//   pipe:TEXT          TEXT written to that pipe; close-pipe ends it
//   key:NAME           a key pressed and released: esc, ctrl-l, pgdn, ctrl
//   size-event         a buffer-size event of the buffer's size queued
//   until:R:TEXT       wait until row R is TEXT (trailing blanks cut)
//   until-not:R:TEXT   wait until row R is no longer TEXT
//   find:TEXT          wait until a row of the window holds TEXT
//   until-window:TOP   wait until the window's top row is TOP
//   rows:A:B           note rows A to B, trailing blanks cut
//   window?            note the window: left top right bottom
//   end                wait for the program to end, note its status
// A wait past its deadline notes "timeout STEP" and the steps go on. Ctrl-C
// on the console ends the program and leaves this one to note it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD DEADLINE_MS = 30000, STEP_MS = 20;

HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
FILE* notes = nullptr;
PROCESS_INFORMATION child{};
HANDLE pipe_write = nullptr;

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

void note(const std::string& line) {
    std::fprintf(notes, "%s\n", line.c_str());
    std::fflush(notes);
}

CONSOLE_SCREEN_BUFFER_INFO info() {
    CONSOLE_SCREEN_BUFFER_INFO i{};
    GetConsoleScreenBufferInfo(out, &i);
    return i;
}

std::wstring row(int r) {
    std::wstring text(static_cast<std::size_t>(info().dwSize.X), L' ');
    DWORD n = 0;
    ReadConsoleOutputCharacterW(out, text.data(), static_cast<DWORD>(text.size()), COORD{0, static_cast<SHORT>(r)}, &n);
    text.resize(n);
    while (!text.empty() && text.back() == L' ') text.pop_back();
    return text;
}

void write_at(int r, const std::wstring& text) {
    DWORD n = 0;
    WriteConsoleOutputCharacterW(out, text.data(), static_cast<DWORD>(text.size()), COORD{0, static_cast<SHORT>(r)}, &n);
}

template <class Holds>
void wait_until(const std::wstring& step, Holds holds) {
    for (DWORD waited = 0; !holds(); waited += STEP_MS) {
        if (waited >= DEADLINE_MS) {
            note("timeout " + utf8(step));
            return;
        }
        Sleep(STEP_MS);
    }
}

void set_window(int left, int top, int right, int bottom) {
    SMALL_RECT r{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                 static_cast<SHORT>(bottom)};
    SetConsoleWindowInfo(out, TRUE, &r);
}

void queue(const std::vector<INPUT_RECORD>& records) {
    DWORD n = 0;
    WriteConsoleInputW(in, records.data(), static_cast<DWORD>(records.size()), &n);
}

bool key(const std::wstring& name) {
    struct Key {
        const wchar_t* name;
        WORD vk, scan;
        wchar_t ch;
        DWORD state;
    };
    const Key keys[] = {{L"esc", VK_ESCAPE, 1, 0, 0},
                        {L"ctrl-l", 'L', 0x26, 0x0C, LEFT_CTRL_PRESSED},
                        {L"pgdn", VK_NEXT, 0x51, 0, ENHANCED_KEY},
                        {L"ctrl", VK_CONTROL, 0x1D, 0, LEFT_CTRL_PRESSED}};
    for (const Key& k : keys) {
        if (name != k.name) continue;
        std::vector<INPUT_RECORD> records(2);
        for (int i = 0; i < 2; ++i) {
            records[i].EventType = KEY_EVENT;
            KEY_EVENT_RECORD& e = records[i].Event.KeyEvent;
            e.bKeyDown = i == 0;
            e.wRepeatCount = 1;
            e.wVirtualKeyCode = k.vk;
            e.wVirtualScanCode = k.scan;
            e.uChar.UnicodeChar = k.ch;
            e.dwControlKeyState = k.state;
        }
        queue(records);
        return true;
    }
    return false;
}

bool start(std::wstring command, const std::wstring& how) {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE pipe_read = nullptr;
    if (how == L"start-write-only") {
        start.hStdOutput = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);
        if (start.hStdOutput == INVALID_HANDLE_VALUE) return false;
    } else if (how == L"start-piped") {
        if (!CreatePipe(&pipe_read, &pipe_write, &inherit, 0)) return false;
        SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT, 0);
        start.hStdInput = pipe_read;
    }
    const bool ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
    if (pipe_read) CloseHandle(pipe_read);
    return ok;
}

std::vector<std::wstring> split(const std::wstring& arg, std::size_t parts) {
    std::vector<std::wstring> out;
    std::size_t from = 0;
    while (out.size() + 1 < parts) {
        const std::size_t colon = arg.find(L':', from);
        if (colon == std::wstring::npos) break;
        out.push_back(arg.substr(from, colon - from));
        from = colon + 1;
    }
    out.push_back(arg.substr(from));
    return out;
}

// One step; false when it is not known or cannot be done.
bool step(const std::wstring& arg, const std::wstring& command) {
    const std::vector<std::wstring> a = split(arg, 4);
    const std::wstring& name = a[0];
    auto num = [&](std::size_t i) { return i < a.size() ? std::stoi(a[i]) : 0; };
    const std::wstring text = a.size() > 1 ? split(arg, name == L"until" || name == L"until-not" || name == L"stray" ? 3 : 2).back() : L"";
    if (name == L"mode") {
        DWORD mode = 0;
        GetConsoleMode(in, &mode);
        char line[32];
        std::snprintf(line, sizeof line, "mode %lx", static_cast<unsigned long>(mode));
        note(line);
    } else if (name == L"fill") {
        for (int r = 0; r < info().dwSize.Y; ++r) {
            wchar_t line[32];
            std::swprintf(line, 32, L"history %03d", r);
            write_at(r, line);
        }
        SetConsoleCursorPosition(out, COORD{0, static_cast<SHORT>(info().dwSize.Y - 1)});
    } else if (name == L"buffer") {
        const int cols = num(1), rows = num(2), height = num(3);
        set_window(0, 0, 0, 0);  // first the smallest window, which any buffer holds
        if (!SetConsoleScreenBufferSize(out, COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)})) return false;
        set_window(0, 0, cols - 1, height - 1);
    } else if (name == L"window") {
        const SMALL_RECT w = info().srWindow;
        set_window(w.Left, num(1), w.Right, num(1) + w.Bottom - w.Top);
    } else if (name == L"cursor") {
        SetConsoleCursorPosition(out, COORD{static_cast<SHORT>(num(1)), static_cast<SHORT>(num(2))});
    } else if (name == L"stray") {
        write_at(num(1), text);
    } else if (name == L"start" || name == L"start-write-only" || name == L"start-piped") {
        return start(command, name);
    } else if (name == L"pipe") {
        const std::string bytes = utf8(text);
        DWORD n = 0;
        return pipe_write && WriteFile(pipe_write, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    } else if (name == L"close-pipe") {
        CloseHandle(pipe_write);
        pipe_write = nullptr;
    } else if (name == L"key") {
        return key(text);
    } else if (name == L"size-event") {
        std::vector<INPUT_RECORD> records(1);
        records[0].EventType = WINDOW_BUFFER_SIZE_EVENT;
        records[0].Event.WindowBufferSizeEvent.dwSize = info().dwSize;
        queue(records);
    } else if (name == L"until" || name == L"until-not") {
        const int r = num(1);
        const bool is = name == L"until";
        wait_until(arg, [&] { return (row(r) == text) == is; });
    } else if (name == L"find") {
        wait_until(arg, [&] {
            const SMALL_RECT w = info().srWindow;
            for (int r = w.Top; r <= w.Bottom; ++r)
                if (row(r).find(text) != std::wstring::npos) return true;
            return false;
        });
    } else if (name == L"until-window") {
        wait_until(arg, [&] { return info().srWindow.Top == num(1); });
    } else if (name == L"rows") {
        for (int r = num(1); r <= num(2); ++r) note("row " + std::to_string(r) + " " + utf8(row(r)));
    } else if (name == L"window?") {
        const SMALL_RECT w = info().srWindow;
        note("window " + std::to_string(w.Left) + " " + std::to_string(w.Top) + " " + std::to_string(w.Right) + " " +
             std::to_string(w.Bottom));
    } else if (name == L"end") {
        if (WaitForSingleObject(child.hProcess, DEADLINE_MS) != WAIT_OBJECT_0) {
            note("timeout end");
            TerminateProcess(child.hProcess, 124);
            WaitForSingleObject(child.hProcess, INFINITE);
        }
        DWORD status = 0;
        GetExitCodeProcess(child.hProcess, &status);
        note("status " + std::to_string(status));
    } else {
        return false;
    }
    return true;
}

BOOL WINAPI outlive_ctrl_c(DWORD type) { return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int dashes = 2;
    while (dashes < argc && std::wstring(argv[dashes]) != L"--") ++dashes;
    if (argc < 3 || dashes + 1 >= argc) return 120;
    std::wstring command;
    for (int i = dashes + 1; i < argc; ++i) command += (i > dashes + 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";

    notes = _wfopen(argv[1], L"w");
    if (!notes) return 121;
    SetConsoleCtrlHandler(outlive_ctrl_c, TRUE);  // a handler, unlike ignoring it, is not inherited
    in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
    out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) return 122;
    for (int i = 2; i < dashes; ++i) {
        if (!step(argv[i], command)) {
            note("failed " + utf8(argv[i]));
            if (child.hProcess) TerminateProcess(child.hProcess, 125);
            std::fclose(notes);
            return 123;
        }
    }
    std::fclose(notes);
    return 0;
}
