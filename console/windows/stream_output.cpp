// Frames as escape sequences on a byte stream.
#include "console/windows/stream_output.h"

#include <algorithm>

namespace console {

StreamOutput::StreamOutput(HANDLE out) : out_(out) { renderer_.set_size(0, 0); }

void StreamOutput::finish(Screen& screen) {
    frame_.clear();
    renderer_.finish(screen, frame_);
    send(frame_);
}

void StreamOutput::interrupted() {
    frame_.clear();
    renderer_.restore(frame_, 1, 0);
    send(frame_);
}

void StreamOutput::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !dead_) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 16));
        if (WriteFile(out_, bytes.data() + done, want, &n, nullptr) && n > 0) done += n;
        else dead_ = true;
    }
}

}  // namespace console
