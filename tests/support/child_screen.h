// A terminal emulator for tests run as a child over a socket (pyte, and
// xterm.js): fed bytes, asked for its whole screen when read, in the line
// protocol pyte_screen.py describes.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace test_support {

class ChildScreen : public Emulator {
public:
    ~ChildScreen() override;
    ChildScreen(const ChildScreen&) = delete;
    ChildScreen& operator=(const ChildScreen&) = delete;

    // Both only send: the child's screen is read at the next look at it.
    void feed(std::string_view bytes);
    void resize(int cols, int rows);

    TermCell cell(int col, int row) const override;
    int cursor_col() const override;
    int cursor_row() const override;

    // Ends the child now, for a test that waits for all of its children
    // to end; the screen is not read after this.
    void end();

protected:
    // Starts args (the program, then its arguments); a child that cannot
    // start fails the first read loudly, naming itself and what it needs.
    ChildScreen(int cols, int rows, std::string name, std::string needs, std::vector<std::string> args);

private:
    [[noreturn]] void fail(const std::string& why) const;
    void send(std::string_view bytes) const;
    std::string read(std::size_t n) const;  // exactly n bytes from the child
    void refresh() const;                   // reads the child's screen if bytes went in since

    std::string name_, needs_;
    int fd_ = -1;
    pid_t pid_ = -1;
    mutable bool fresh_ = false;
    mutable std::string pending_;  // read from the child, not yet taken
    // The last dump's rows: cols_ characters, then as many foreground and
    // as many background codes.
    mutable std::vector<std::string> codes_;
    mutable int cursor_col_ = 1, cursor_row_ = 1;
};

// A file of tests/support/, by its full path.
std::string support_file(const char* name);

}  // namespace test_support
