// The console's input queue while keys come from a pipe or a file and the
// frame goes to the console: its mode is the reader's, and its resizes.
#pragma once

#include <optional>
#include <vector>

#include "console/windows/win_keys.h"
#include "console/windows/win_parts.h"

namespace console {

class ConsoleEvents {
public:
    // in: the console's input (CONIN$, opened by the host), mode: the mode
    // it had. Sets the reader's mode, QuickEdit off among the rest.
    ConsoleEvents(HANDLE in, DWORD mode);

    // Takes the events at the head of the queue that come before a key
    // pressed on the console (a modifier alone is none), noting a resize
    // among them. True when none
    // is left, so that the handle is signalled by the next event; a key
    // pressed stays with all behind it, for the shell, and then the queue
    // is not waited on (resizes are still followed at each frame).
    bool take(InputNews& news);
    HANDLE handle() const { return in_; }
    // The mode as found, QuickEdit too; may run on the control handler's thread.
    void restore();

private:
    HANDLE in_;
    DWORD mode_;
    std::vector<INPUT_RECORD> records_;
    std::vector<std::optional<WinKeyEvent>> events_;
};

}  // namespace console
