// Keys from standard input that is not a console (a pipe or a file). It
// cannot be waited on, so a thread reads it and hands each block over
// through two events.
#pragma once

#include "console/input_loop.h"
#include "console/windows/console_events.h"
#include "console/windows/win_parts.h"

namespace console {

class PipeInput final : public WinInput {
public:
    // console: the console's queue, watched for resizes while the frame is
    // on the console; null when it is not.
    PipeInput(HANDLE in, ConsoleEvents* console);
    bool read(DWORD timeout, HANDLE wake, Arrival& in, InputNews& news) override;
    void restore() override {
        if (console_) console_->restore();
    }
    // Bytes the thread has handed over are waiting.
    bool key_waiting() override { return holding_ && !ended_ && pos_ < len_; }

private:
    static DWORD WINAPI run(void* arg);

    HANDLE in_;
    ConsoleEvents* console_;
    HANDLE ready_ = nullptr;  // set by the thread: buf_ holds len_ bytes, or ended_
    HANDLE taken_ = nullptr;  // set by the reader: buf_ may be filled again
    unsigned char buf_[InputLoop::READ_BYTES] = {};
    DWORD len_ = 0, pos_ = 0;
    bool ended_ = false;
    bool holding_ = false;  // the reader owns buf_ (between ready_ and taken_)
};

}  // namespace console
