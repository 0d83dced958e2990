// A second terminal emulator for tests, pyte, run as a python child over a
// socket: it opens inserted and scrolled-in lines in default colours.
#pragma once

#include <string>

#include "tests/support/child_screen.h"

namespace test_support {

class PyteScreen final : public ChildScreen {
public:
    PyteScreen(int cols, int rows)
        : ChildScreen(cols, rows, "pyte_screen",
                      "the check needs python3-pyte under /usr/bin/python3: tools/need-packages.sh python3-pyte",
                      {"/usr/bin/python3", support_file("pyte_screen.py"), std::to_string(cols),
                       std::to_string(rows)}) {}
};

}  // namespace test_support
