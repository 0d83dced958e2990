// The DOS host's I/O for the shared host loop: keys from DOS standard input
// (a device or a redirected file), frames shown on video memory.
#pragma once

#include <cstdint>

#include "console/cells/video_render.h"
#include "console/input_loop.h"
#include "console/key_codes.h"

namespace console {

// The DOS calls the keys come through, all on standard input.
class DosInput {
public:
    virtual ~DosInput() = default;
    // int 21h AX=4400h: standard input is a device (the console), not a file.
    virtual bool is_device() = 0;
    // int 21h AH=0Bh: a code is waiting.
    virtual bool code_waiting() = 0;
    // int 21h AH=08h: the next code, waiting for one.
    virtual std::uint8_t read_code() = 0;
    // int 21h AH=3Fh: up to size bytes of the file; 0 at its end.
    virtual int read_file(std::uint8_t* buf, int size) = 0;
    // Ctrl-C: the program ends at once, the screen left as it is. Returns
    // only where it cannot end the program (a test's fake).
    virtual void interrupt() = 0;
};

class DosHost final : public HostIo {
public:
    // screen: the model the reader draws on, shown once more when a
    // Ctrl-C ends the program, as a console drawn on directly would be.
    DosHost(DosInput& input, TextVideo& video, Screen& screen, std::uint8_t normal)
        : input_(input), video_(video), screen_(screen), renderer_(normal), device_(input.is_device()) {}

    std::int64_t now_ms() override { return 0; }  // no decoder: time never matters
    void service() override {}
    void show(Screen& screen) override { renderer_.render(screen, video_); }
    bool read(int timeout_ms, Arrival& in) override;

private:
    // One code; false for a Ctrl-C, which is held back.
    bool take(std::uint8_t code, Arrival& in);

    DosInput& input_;
    TextVideo& video_;
    Screen& screen_;
    VideoRenderer renderer_;
    bool device_;
    bool after_zero_ = false;  // the next code is an extended key's scan code
    bool interrupted_ = false;  // a Ctrl-C came: the program ends at the next read
    bool ended_ = false;
};

}  // namespace console
