// Follows the cursor through a byte stream the way xterm moves it, margins
// included: cursor up and down stop at the scroll region's edges. A second
// opinion beside libvterm, which lets them pass.
#pragma once

#include <string_view>

namespace test_support {

class StrictCursor {
public:
    StrictCursor(int cols, int rows) : cols_(cols), rows_(rows), bottom_(rows) {}
    void feed(std::string_view bytes);
    void resize(int cols, int rows);
    int col() const { return col_; }
    int row() const { return row_; }

private:
    void sequence(char final_byte);
    int param(int i, int fallback) const { return i < count_ && params_[i] > 0 ? params_[i] : fallback; }

    int cols_, rows_;
    int col_ = 1, row_ = 1, top_ = 1, bottom_;
    enum { text, esc, csi } state_ = text;
    int params_[8] = {};
    int count_ = 0;
    bool private_ = false;
};

}  // namespace test_support
