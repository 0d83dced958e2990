// The seam between the console and a host, the one thing a new host reads.
//
// A host provides:
//   - its I/O, a HostIo: a clock, a wait for input that adds what arrived,
//     a way to show the screen model, and a hook for everything else that
//     happens (signals, a resized window);
//   - host_open(), which takes over the screen and keyboard, makes an
//     InputLoop over its HostIo (with a byte decoder where input is bytes)
//     and attaches it with con_attach(); and host_close(), which shows the
//     last frame and hands the screen and keyboard back as found.
// It gets: the screen model the con_ operations draw on (con_screen()),
// and from the InputLoop (console/input_loop.h) every rule that does not
// depend on the system: the code queue, the lone-Esc quiet time, the
// screen shown before each wait (unless keys are waiting), Ctrl-L's
// repaint, and an ended input read as Esc.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/code_list.h"
#include "console/code_queue.h"
#include "console/host_options.h"
#include "console/screen.h"

namespace console {

// What one wait for input brought.
struct Arrival {
    std::size_t room = 0;  // codes the queue can take now
    // Bytes the key decoder takes without going past the key it is in (or
    // the next one), at most room / 2: a host whose input is bytes reads no
    // more, so that what is typed behind the key that ends the reader is
    // left for the next program.
    std::size_t want = 0;
    CodeList bytes;        // for the key decoder: at most want
    CodeList codes;        // ready codes: at most room
};

// The I/O a host does; nothing here decides what input means.
class HostIo {
public:
    virtual ~HostIo() = default;
    // Any monotonic clock, in milliseconds.
    virtual std::int64_t now_ms() = 0;
    // Acts on what happened besides input: signals, a resized window.
    virtual void service() = 0;
    // Brings the real screen to the model.
    virtual void show(Screen& screen) = 0;
    // Waits at most timeout_ms (-1: until something happens; 0: not at
    // all) and adds what arrived to in. Returns false once input has
    // ended; it is not asked again after that.
    virtual bool read(int timeout_ms, Arrival& in) = 0;
    // Whether input is waiting, looked at without taking it, so that the
    // frame of a key about to be overtaken is not drawn. A host that reads
    // ahead into the queue need not look.
    virtual bool input_waiting() { return false; }
    // Ctrl-L came: the whole screen is drawn afresh at the next show, for
    // what others wrote on it. A screen nobody else writes on ignores it.
    virtual void repaint() {}
};

// Defined by each host (console/<host>/).
void host_open();
void host_close();

class InputLoop;

// The model every con_ operation acts on, the queue keys are taken from,
// and the loop that fills it (none: every take is Esc).
Screen& con_screen();
CodeQueue& con_queue();
void con_attach(InputLoop* loop);

}  // namespace console
