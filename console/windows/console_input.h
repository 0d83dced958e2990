// Keys from a console's input events, read with a wait.
#pragma once

#include <cstdint>
#include <vector>

#include "console/windows/win_parts.h"

namespace console {

class ConsoleInput final : public WinInput {
public:
    // in: a console input handle, mode: the mode it had.
    ConsoleInput(HANDLE in, DWORD mode);
    bool read(DWORD timeout, HANDLE wake, Arrival& in, InputNews& news) override;
    void restore() override;

private:
    HANDLE in_;
    DWORD mode_;
    std::vector<INPUT_RECORD> records_;
    std::vector<std::uint8_t> codes_;
};

}  // namespace console
