// For the wine test: runs a program on this console as a parent may hand it
// over (standard output its own, or CONOUT$ opened write-only) and notes the
// console's input mode before it starts, each one seen while it runs, and
// after it ends. Exits with the program's exit code.
// Usage: launch.exe NOTES-FILE [--write-only] PROGRAM
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

DWORD input_mode() {
    DWORD mode = 0;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
    return mode;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 120;
    const bool write_only = std::wstring(argv[2]) == L"--write-only";
    if (argc != (write_only ? 4 : 3)) return 120;
    std::wstring command = L"\"" + std::wstring(argv[write_only ? 3 : 2]) + L"\"";

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (write_only) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        start.hStdOutput = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);
        if (start.hStdOutput == INVALID_HANDLE_VALUE) return 121;
    }

    const DWORD before = input_mode();
    std::vector<DWORD> seen;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child))
        return 122;
    // The mode the program sets is the console's, so it shows here too.
    while (WaitForSingleObject(child.hProcess, 10) == WAIT_TIMEOUT) {
        const DWORD now = input_mode();
        if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    const DWORD after = input_mode();

    FILE* notes = _wfopen(argv[1], L"w");
    if (!notes) return 123;
    std::fprintf(notes, "before %lx\nduring", static_cast<unsigned long>(before));
    for (DWORD m : seen) std::fprintf(notes, " %lx", static_cast<unsigned long>(m));
    std::fprintf(notes, "\nafter %lx\n", static_cast<unsigned long>(after));
    std::fclose(notes);
    return static_cast<int>(status);
}
