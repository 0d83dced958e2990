// A second terminal emulator for tests, pyte, run as a python child over a
// socket: it opens inserted and scrolled-in lines in default colours.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace test_support {

class PyteScreen final : public Emulator {
public:
    // Starts the child; a child that cannot start (no pyte under
    // /usr/bin/python3) fails the first read loudly.
    PyteScreen(int cols, int rows);
    ~PyteScreen() override;
    PyteScreen(const PyteScreen&) = delete;
    PyteScreen& operator=(const PyteScreen&) = delete;

    // Both only send: the child's screen is read at the next look at it.
    void feed(std::string_view bytes);
    void resize(int cols, int rows);

    TermCell cell(int col, int row) const override;
    int cursor_col() const override;
    int cursor_row() const override;

private:
    void send(std::string_view bytes) const;
    std::string read(std::size_t n) const;  // exactly n bytes from the child
    void refresh() const;                   // reads the child's screen if bytes went in since

    int fd_ = -1;
    pid_t pid_ = -1;
    mutable bool fresh_ = false;
    mutable std::string pending_;  // read from the child, not yet taken
    // The last dump's rows: cols_ characters, then as many foreground and
    // as many background codes.
    mutable std::vector<std::string> codes_;
    mutable int cursor_col_ = 1, cursor_row_ = 1;
};

}  // namespace test_support
