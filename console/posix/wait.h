// The POSIX host's wait: for input or a signal, whichever comes first,
// and the read of what came.
#pragma once

#include <cstddef>
#include <vector>
#include <cstdint>

namespace console::posix {

enum class Wait { Nothing, Bytes, Ended };

// Waits at most timeout_ms (-1: for ever) for input or a signal, and
// reads at most want bytes into bytes; with want 0 (in the background),
// for a signal or the job terminal's hang-up alone. Ended: end of input,
// or a hung-up terminal.
Wait wait_input(int timeout_ms, std::size_t want, std::vector<std::uint8_t>& bytes);

}  // namespace console::posix
