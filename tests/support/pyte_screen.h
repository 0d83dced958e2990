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

    void feed(std::string_view bytes);
    void resize(int cols, int rows);
    int cols() const override { return cols_; }
    int rows() const override { return rows_; }

    TermCell cell(int col, int row) const override;
    std::string row_text(int row) const override;
    int cursor_col() const override;
    int cursor_row() const override;

private:
    void send(std::string_view bytes) const;
    std::string read_line() const;
    void refresh() const;  // reads the child's screen if bytes went in since

    int fd_ = -1;
    pid_t pid_ = -1;
    int cols_, rows_;
    mutable bool fresh_ = false;
    mutable std::string pending_;  // read from the child, not yet taken
    mutable std::vector<std::string> text_, colours_;
    mutable int cursor_col_ = 1, cursor_row_ = 1;
};

}  // namespace test_support
