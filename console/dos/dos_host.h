// The DOS host's I/O for the shared host loop: keys from the keyboard, or
// from standard input when it is redirected, frames shown on video memory.
#pragma once

#include <cstdint>

#include "console/cells/video_render.h"
#include "console/input_loop.h"
#include "console/key_codes.h"

namespace console {

// Where the keys come from: the keyboard when standard input is the
// console, else standard input read as a file.
class DosInput {
public:
    virtual ~DosInput() = default;
    // int 21h AX=4400h on standard input: its device information, or -1.
    virtual int device_info() = 0;
    // The keyboard: a code is waiting (Ctrl-Break counts as a Ctrl-C).
    virtual bool code_waiting() = 0;
    // The keyboard: the next code, waiting for one; an extended key is 0,
    // then its scan code, as DOS gives it; Ctrl-C and Ctrl-Break are 3.
    virtual std::uint8_t read_code() = 0;
    // int 21h AH=3Fh: up to size bytes of standard input; 0 at its end.
    virtual int read_file(std::uint8_t* buf, int size) = 0;
    // int 21h AX=4406h on standard input: a read would not wait.
    virtual bool input_ready() = 0;
    // Nothing to do until something happens: the time given back to a
    // multitasker, or the processor halted until the next interrupt.
    virtual void idle() = 0;
    // A Ctrl-Break (or a Ctrl-C that DOS found) came since the last ask, or
    // a Ctrl-C waits in the keyboard buffer: for input from a file or a
    // device, while the keyboard is not read.
    virtual bool break_requested() = 0;
    // Ctrl-C: the program ends at once, the screen left as it is. Returns
    // only where it cannot end the program (a test's fake).
    virtual void interrupt() = 0;
};

// What standard input is, from its device information (int 21h AX=4400h):
// the keyboard only when it is the console's input device (bits 7 and 0);
// another character device (AUX on a serial port) is read a byte at a
// time, each looked for before it is read (a read of a port with nothing
// on it waits in DOS, where no key reaches the reader), but not one that
// says it has nothing to give: NUL (bit 2), or a device at the end of its
// input (bit 6 clear), which ends at once like an empty file (some DOSes
// give zeros for ever on a read of NUL). The key services on them would
// wait for ever.
enum class Source { keyboard, file, device, empty };
inline Source source_of(int device_info) {
    if (device_info < 0 || !(device_info & 0x80)) return Source::file;
    if (device_info & 0x01) return Source::keyboard;
    return (device_info & 0x04) || !(device_info & 0x40) ? Source::empty : Source::device;
}

// The codes DOS gives for a key the BIOS returns (int 16h: scan code in
// the high byte, character in the low): an extended key is 0, then its
// scan code (grey keys come with E0h instead of 0; E0h with scan code 0
// is the character E0h, typed with Alt and the keypad); the 0000h the
// BIOS queues for Ctrl-Break is 3, as Ctrl-C is. second is 0 when the key
// is one code.
struct KeyCodes {
    std::uint8_t first, second;
};
inline KeyCodes codes_of_key(unsigned key) {
    const unsigned ch = key & 0xFF, scan = key >> 8 & 0xFF;
    if (key == 0) return {CTRL_C_CODE, 0};
    if (ch == 0 || (ch == 0xE0 && scan != 0)) return {0, static_cast<std::uint8_t>(scan)};
    return {static_cast<std::uint8_t>(ch), 0};
}

class DosHost final : public HostIo {
public:
    // screen: the model the reader draws on, shown once more when a
    // Ctrl-C ends the program, as a console drawn on directly would be.
    DosHost(DosInput& input, TextVideo& video, Screen& screen, std::uint8_t normal)
        : input_(input), video_(video), screen_(screen), renderer_(normal), source_(source_of(input.device_info())) {}

    std::int64_t now_ms() override { return 0; }  // no decoder: time never matters
    void service() override {}
    void show(Screen& screen) override { renderer_.render(screen, video_); }
    bool read(int timeout_ms, Arrival& in) override;

private:
    // One code; false for a Ctrl-C, which is held back.
    bool take(std::uint8_t code, Arrival& in);
    // Standard input redirected from a file or a device.
    bool read_input(int timeout_ms, Arrival& in);

    DosInput& input_;
    TextVideo& video_;
    Screen& screen_;
    VideoRenderer renderer_;
    Source source_;
    bool after_zero_ = false;  // the next code is an extended key's scan code
    bool interrupted_ = false;  // a Ctrl-C came: the program ends at the next read
    bool ended_ = source_ == Source::empty;
};

}  // namespace console
