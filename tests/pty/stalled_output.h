// Brings the reader to a stall: its terminal stops taking output, as a
// stalled link or a paused pane does, while it still has frames to write.
#pragma once

#include "tests/pty/pty_session.h"

namespace pty_test {

// Stops reading the terminal and pages through the manual one key at a
// time until the reader's writes find no room: a key stays unread. False
// when the output never filled. The session's output stays held.
bool stall_output(PtySession& s);

}  // namespace pty_test
