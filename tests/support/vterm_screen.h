// An independent terminal emulator (libvterm) for tests: feed it the bytes
// a program writes, then read back cells, colours and the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "tests/support/strict_cursor.h"

struct VTerm;
struct VTermScreen;

namespace test_support {

struct TermCell {
    std::uint32_t ch;  // ' ' for an empty cell
    std::uint8_t fg;   // 0..15, or console::DEFAULT_COLOUR
    std::uint8_t bg;
};

class VtermScreen {
public:
    VtermScreen(int cols, int rows);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int cols, int rows);
    int cols() const { return cols_; }
    int rows() const { return rows_; }

    // 1-based, column first.
    TermCell cell(int col, int row) const;
    std::string row_text(int row) const;  // the whole row, trailing blanks kept
    int cursor_col() const;
    int cursor_row() const;
    // Where xterm's stricter cursor rules put the cursor.
    const StrictCursor& strict_cursor() const { return strict_; }

private:
    StrictCursor strict_;
    VTerm* vt_;
    VTermScreen* screen_;
    int cols_, rows_;
};

// Empty when the emulator shows exactly the model in the 80x25 frame (cell
// characters as sent, foreground, background, and the cursor unless told
// not to), with every cell outside the frame blank in default colours;
// otherwise a description of the first difference.
std::string differences(const VtermScreen& term, const console::Screen& model, bool check_cursor = true);

}  // namespace test_support
