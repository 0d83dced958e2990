// Rows of the screen model as markup for the page, and which of them
// changed since they were last shown.
#include "console/web/page_rows.h"

#include "console/cells/attribute.h"

namespace console {
namespace {

constexpr char HEX[] = "0123456789abcdef";

void open_span(std::string& out, std::uint8_t attribute, bool cursor) {
    out += "<span class=\"f";
    out += HEX[attribute & 0x0F];
    out += " b";
    out += HEX[attribute >> 4];
    if (cursor) out += " cursor";
    out += "\">";
}

void put_char(std::string& out, char c) {
    switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
    }
}

}  // namespace

std::string PageRows::markup(const Screen& screen, int row, int cursor_col) const {
    std::string out;
    int open = -1;  // the attribute of the span that is open, -1: none
    for (int c = 1; c <= SCREEN_COLS; ++c) {
        const std::uint8_t a = attribute_of(screen.at(c, row), normal_);
        const bool cursor = c == cursor_col;
        if (cursor || a != open || c == cursor_col + 1) {
            if (open >= 0) out += "</span>";
            open_span(out, a, cursor);
            open = a;
        }
        put_char(out, shown_char(screen.at(c, row).ch));
    }
    out += "</span>";
    return out;
}

bool PageRows::fresh(const Screen& screen, int row, int cursor_col) {
    auto& shown = shown_[static_cast<std::size_t>(row - 1)];
    bool same = drawn_rows_[static_cast<std::size_t>(row - 1)] && cursor_[static_cast<std::size_t>(row - 1)] == cursor_col;
    for (int c = 1; c <= SCREEN_COLS; ++c) {
        const Cell& cell = screen.at(c, row);
        Cell& was = shown[static_cast<std::size_t>(c - 1)];
        if (same && (attribute_of(cell, normal_) != attribute_of(was, normal_) ||
                     shown_char(cell.ch) != shown_char(was.ch)))
            same = false;
        was = cell;
    }
    cursor_[static_cast<std::size_t>(row - 1)] = cursor_col;
    drawn_rows_[static_cast<std::size_t>(row - 1)] = true;
    return !same;
}

void PageRows::shift(int top, int bottom, int count) {
    shift_block(
        top, bottom, count,
        [&](int to, int from) {
            const auto t = static_cast<std::size_t>(to - 1), f = static_cast<std::size_t>(from - 1);
            shown_[t] = shown_[f];
            cursor_[t] = cursor_[f];
            drawn_rows_[t] = drawn_rows_[f];
        },
        [&](int r) { drawn_rows_[static_cast<std::size_t>(r - 1)] = false; });
}

}  // namespace console
