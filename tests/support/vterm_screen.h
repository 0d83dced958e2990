// An independent terminal emulator (libvterm) for tests: feed it the bytes
// a program writes, then read back cells, colours and the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// What a test reads back from an emulator, whichever it is: 1-based,
// column first.
class Emulator {
public:
    virtual ~Emulator() = default;
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    virtual TermCell cell(int col, int row) const = 0;
    std::string row_text(int row) const;  // the whole row, trailing blanks kept
    virtual int cursor_col() const = 0;
    virtual int cursor_row() const = 0;
    // False where an erase gives cells the background alone (xterm's rule,
    // and xterm.js's): a blank's foreground, which no one sees, is then
    // not the model's and is not compared.
    virtual bool erase_keeps_foreground() const { return true; }

protected:
    Emulator(int cols, int rows) : cols_(cols), rows_(rows) {}
    int cols_, rows_;
};

class VtermScreen final : public Emulator {
public:
    VtermScreen(int cols, int rows);
    ~VtermScreen() override;
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int cols, int rows);
    // A terminal just switched on, at this size: blank, modes and cursor reset.
    void reset(int cols, int rows);
    TermCell cell(int col, int row) const override;
    int cursor_col() const override;
    int cursor_row() const override;
    // Where xterm's stricter cursor rules put the cursor.
    const StrictCursor& strict_cursor() const { return strict_; }

    // What the emulator is known to show, for checks that look only at
    // what changed: know() records the model once a check found the
    // emulator equal to it (blank in default colours outside the frame);
    // the rectangles libvterm moves carry that knowledge along, and every
    // cell it changed otherwise is damaged. After a reset or a resize
    // nothing is known.
    void know(const console::Screen& model);
    bool damaged(int col, int row) const { return damage_[index(col, row)]; }
    bool row_damaged(int row) const { return row_damage_[static_cast<std::size_t>(row - 1)]; }
    const console::Cell& known(int col, int row) const { return known_[index(col, row)]; }

private:
    static int on_damage(int start_row, int end_row, int start_col, int end_col, void* user);
    static int on_move(int dest_row, int dest_col, int src_row, int src_col, int rows, int cols, void* user);
    std::size_t index(int col, int row) const { return static_cast<std::size_t>((row - 1) * cols_ + col - 1); }
    void damage_all();

    StrictCursor strict_;
    std::vector<std::uint8_t> damage_, row_damage_;
    std::vector<console::Cell> known_, moving_;
    std::vector<std::uint8_t> moving_damage_;
    VTerm* vt_;
    VTermScreen* screen_;
};

// Empty when the emulator shows exactly the model in the 80x25 frame (cell
// characters as sent, foreground, background, and the cursor unless told
// not to), with every cell outside the frame blank in default colours;
// otherwise a description of the first difference.
std::string differences(const Emulator& term, const console::Screen& model, bool check_cursor = true);
// The same for libvterm, whose cursor must also be where xterm's margin
// rules put it.
std::string differences(const VtermScreen& term, const console::Screen& model, bool check_cursor = true);

}  // namespace test_support
