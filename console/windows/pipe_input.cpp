// Keys from a pipe or a file, through a reading thread.
#include "console/windows/pipe_input.h"

#include <algorithm>

namespace console {

PipeInput::PipeInput(HANDLE in, ConsoleEvents* console) : in_(in), console_(console) {
    ready_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    taken_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (HANDLE t = CreateThread(nullptr, 0, run, this, 0, nullptr)) CloseHandle(t);
    else ended_ = holding_ = true;  // no way to read: an ended input
}

DWORD WINAPI PipeInput::run(void* arg) {
    auto* p = static_cast<PipeInput*>(arg);
    for (;;) {
        DWORD n = 0;
        const BOOL ok = ReadFile(p->in_, p->buf_, sizeof p->buf_, &n, nullptr);
        p->len_ = n;
        p->pos_ = 0;
        p->ended_ = !ok || n == 0;
        SetEvent(p->ready_);
        if (p->ended_) return 0;
        WaitForSingleObject(p->taken_, INFINITE);
    }
}

bool PipeInput::read(DWORD timeout, HANDLE wake, Arrival& in, InputNews& news) {
    if (!holding_) {
        // A resize already queued is acted on before any wait.
        const bool watch = console_ && console_->take(news);
        if (news.resized) return true;
        HANDLE wait[3] = {ready_, wake, watch ? console_->handle() : nullptr};
        const DWORD got = WaitForMultipleObjects(watch ? 3 : 2, wait, FALSE, timeout);
        if (got == WAIT_FAILED) return false;
        if (got != WAIT_OBJECT_0) return true;  // timed out, Ctrl-C, or the console's events: taken next time
        holding_ = true;
    }
    if (ended_) return false;
    const DWORD take = std::min<DWORD>(len_ - pos_, static_cast<DWORD>(in.want));
    in.bytes.assign(buf_ + pos_, buf_ + pos_ + take);
    pos_ += take;
    if (pos_ >= len_) {
        holding_ = false;
        SetEvent(taken_);
    }
    return true;
}

}  // namespace console
