// The Windows host's console take-over as decisions over mode bits and
// probed handles, apart from the calls that carry them out.
#include "console/windows/win_console.h"

namespace console {

std::uint32_t reader_input_mode(std::uint32_t found) {
    using namespace win_mode;
    std::uint32_t mode = found & ~(LINE_INPUT | ECHO_INPUT | MOUSE_INPUT | VIRTUAL_TERMINAL_INPUT);
    mode |= WINDOW_INPUT | PROCESSED_INPUT;
    if (found & EXTENDED_FLAGS) mode &= ~QUICK_EDIT_MODE;
    return mode;
}

OutputChoice choose_output(void* standard_output, OutputProbe& probe) {
    if (probe.readable_buffer(standard_output)) return {standard_output, true, false};
    if (probe.console_output(standard_output)) {
        if (void* conout = probe.open_console_output()) {
            if (probe.readable_buffer(conout)) return {conout, true, true};
            probe.close(conout);
        }
    }
    return {standard_output, false, false};
}

std::optional<CellRect> window_back(const CellRect& shown, const CellRect& frame_window) {
    if (shown == frame_window) return std::nullopt;
    if (shown.width() != frame_window.width() || shown.height() != frame_window.height()) return std::nullopt;
    return frame_window;
}

}  // namespace console
