// Filling the terminal's buffers with frames the reader cannot get rid of,
// one page at a time.
#include "tests/pty/stalled_output.h"

#include <algorithm>

#include "tests/pty/screen_checks.h"

namespace pty_test {
namespace {

// How long a typed key may stay unread before the reader counts as stuck
// in its output, and how many keys must have been typed before that can
// be believed: each asks for a page of about 1 KiB, far below what the
// terminal's buffers hold.
constexpr milliseconds UNREAD{300};
constexpr int KEYS_BEFORE_FULL = 16;

}  // namespace

// To the end a page at a time, Home, and again: keys that reach the
// reader together make one frame, and that still moves a page.
bool stall_output(PtySession& s) {
    s.hold_output(true);
    int top = 1;
    for (int typed = 1; typed < 2000; ++typed) {
        const std::string& key = top == last_top_row() ? HOME : PGDN;
        top = key == HOME ? 1 : std::min(top + PAGE, last_top_row());
        s.type(key);
        if (!s.wait_until([&s] { return s.input_queued() == 0; }, UNREAD) && typed >= KEYS_BEFORE_FULL) return true;
    }
    return false;
}

}  // namespace pty_test
