// The two halves of the Windows host, each in two forms: keys from a
// console's input events or from a pipe or file; frames as cells on a
// console's screen buffer or as escape sequences on a byte stream.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "console/host.h"

namespace console {

// What a read saw besides codes.
struct InputNews {
    bool resized = false;        // the screen buffer changed size
    bool interrupt_key = false;  // Ctrl-C came as a key
};

class WinInput {
public:
    virtual ~WinInput() = default;
    // Waits at most timeout for input or for wake (the control handler's
    // event) and adds what arrived; false once input has ended.
    virtual bool read(DWORD timeout, HANDLE wake, Arrival& in, InputNews& news) = 0;
    // The modes as found; may run on the control handler's thread.
    virtual void restore() {}
};

class WinOutput {
public:
    virtual ~WinOutput() = default;
    virtual void show(Screen& screen) = 0;
    // The last frame, as the reader leaves.
    virtual void finish(Screen& screen) = 0;
    // Ctrl-C: the frame stays and the cursor goes below it.
    virtual void interrupted() = 0;
    virtual void resized() {}
    // The modes as found; may run on the control handler's thread.
    virtual void restore() {}
    // Nothing can be shown any more.
    virtual bool dead() const { return false; }
};

}  // namespace console
