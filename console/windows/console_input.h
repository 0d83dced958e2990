// Keys from a console's input events, read with a wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/windows/win_keys.h"
#include "console/windows/win_parts.h"

namespace console {

class ConsoleInput final : public WinInput {
public:
    // in: a console input handle, mode: the mode it had.
    ConsoleInput(HANDLE in, DWORD mode);
    bool read(DWORD timeout, HANDLE wake, Arrival& in, InputNews& news) override;
    void restore() override;
    bool key_waiting() override;

private:
    std::size_t peek(std::size_t most, WinRead how, bool& key);
    bool codes_of(const WinKeyEvent& e);

    HANDLE in_;
    DWORD mode_;
    std::vector<INPUT_RECORD> records_;
    std::vector<std::optional<WinKeyEvent>> events_;
    std::vector<std::uint8_t> codes_;
};

}  // namespace console
