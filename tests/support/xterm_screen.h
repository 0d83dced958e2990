// A third terminal emulator for tests, xterm.js (headless), run as a node
// child over a socket: the terminal of most web terminals and of editors'
// built-in ones. It opens inserted and scrolled-in lines in the current
// background, as xterm does.
#pragma once

#include <string>

#include "tests/support/child_screen.h"

#ifndef QDOC_XTERM_DIR
#error "QDOC_XTERM_DIR: the folder tests/xterm/install.sh installs xterm.js in"
#endif

namespace test_support {

class XtermScreen final : public ChildScreen {
public:
    XtermScreen(int cols, int rows)
        : ChildScreen(cols, rows, "xterm_screen",
                      "the check needs node and npm's @xterm/headless: tests/xterm/install.sh " QDOC_XTERM_DIR
                      " (./test.sh runs it)",
                      {"/usr/bin/env", "node", support_file("xterm_screen.js"), std::to_string(cols),
                       std::to_string(rows), QDOC_XTERM_DIR "/node_modules"}) {}
    bool erase_keeps_foreground() const override { return false; }
};

}  // namespace test_support
