// The cursor rules of the sequences the renderer sends.
#include "tests/support/strict_cursor.h"

#include <algorithm>

namespace test_support {

void StrictCursor::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    top_ = 1;
    bottom_ = rows;
    col_ = std::min(col_, cols);
    row_ = std::min(row_, rows);
}

void StrictCursor::feed(std::string_view bytes) {
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (state_ == esc) {
            if (c == '[') {
                state_ = csi;
                count_ = 0;
                private_ = false;
                std::fill(std::begin(params_), std::end(params_), 0);
            } else {
                state_ = text;
            }
        } else if (state_ == csi) {
            if (c >= '0' && c <= '9') {
                if (count_ == 0) count_ = 1;
                if (count_ <= 8) params_[count_ - 1] = params_[count_ - 1] * 10 + (c - '0');
            } else if (c == ';') {
                ++count_;
            } else if (c == '?') {
                private_ = true;
            } else if (c >= 0x40 && c <= 0x7e) {
                state_ = text;
                if (!private_) sequence(static_cast<char>(c));
            }
        } else if (c == 0x1b) {
            state_ = esc;
        } else if (c == '\r') {
            col_ = 1;
        } else if (c == '\n') {
            if (row_ != bottom_ && row_ < rows_) ++row_;
        } else if (c == '\b') {
            col_ = std::max(1, col_ - 1);
        } else if (c >= 32) {
            col_ = std::min(cols_, col_ + 1);  // autowrap is off while the reader runs
        }
    }
}

void StrictCursor::sequence(char final_byte) {
    const int n = param(0, 1);
    switch (final_byte) {
        case 'H':
        case 'f':
            row_ = std::min(rows_, n);
            col_ = std::min(cols_, param(1, 1));
            break;
        case 'A': row_ = row_ >= top_ ? std::max(top_, row_ - n) : std::max(1, row_ - n); break;
        case 'B': row_ = row_ <= bottom_ ? std::min(bottom_, row_ + n) : std::min(rows_, row_ + n); break;
        case 'C': col_ = std::min(cols_, col_ + n); break;
        case 'D': col_ = std::max(1, col_ - n); break;
        case 'G': col_ = std::min(cols_, n); break;
        case 'd': row_ = std::min(rows_, n); break;
        case 'r':
            top_ = param(0, 1);
            bottom_ = std::min(rows_, param(1, rows_));
            row_ = col_ = 1;
            break;
        case 'L':
        case 'M': col_ = 1; break;
        default: break;
    }
}

}  // namespace test_support
