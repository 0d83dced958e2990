// The screen model: each console operation's effect on cells, cursor,
// window and colours, and the row moves it notes for the renderer.
#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"

using console::Cell;
using console::DEFAULT_COLOUR;
using console::Screen;

namespace {

// Row r starts with a tag letter, so moved rows can be told apart.
char tag(int row) { return static_cast<char>('A' + row - 1); }

Screen tagged() {
    Screen s;
    for (int r = 1; r <= 25; ++r) {
        s.go_to(1, r);
        const char text[] = {tag(r), 0};
        s.write(text);
    }
    s.go_to(1, 1);
    return s;
}

std::string tags(const Screen& s) {
    std::string t;
    for (int r = 1; r <= 25; ++r) t += static_cast<char>(s.at(1, r).ch);
    return t;
}

const Cell text_blank{' ', 7, 0};

}  // namespace

TEST(Screen, WriteWrapsAtTheWindowEdgeAndLineFeedKeepsTheColumn) {
    Screen s;
    s.go_to(79, 1);
    s.write("abc");
    EXPECT_EQ(s.at(79, 1).ch, 'a');
    EXPECT_EQ(s.at(80, 1).ch, 'b');
    EXPECT_EQ(s.at(1, 2).ch, 'c');
    EXPECT_EQ(s.cursor_col(), 2);
    EXPECT_EQ(s.cursor_row(), 2);

    s.go_to(5, 3);
    s.write("xy\n");
    EXPECT_EQ(s.cursor_col(), 7);  // one row down, same column
    EXPECT_EQ(s.cursor_row(), 4);

    s.window(11, 5, 20, 10);  // wraps at the window's right edge, to its left edge
    s.go_to(10, 1);
    s.write("pq");
    EXPECT_EQ(s.at(20, 5).ch, 'p');
    EXPECT_EQ(s.at(11, 6).ch, 'q');
    EXPECT_EQ(s.at(21, 5).ch, ' ');
}

TEST(Screen, MovingBelowTheWindowScrollsOnlyTheWindow) {
    Screen s = tagged();
    s.window(1, 1, 80, 24);
    s.go_to(3, 24);
    s.write("\n");
    EXPECT_EQ(tags(s), "BCDEFGHIJKLMNOPQRSTUVWX Y");
    EXPECT_EQ(s.at(1, 24), Cell{});  // blank in the current (default) colours
    EXPECT_EQ(s.cursor_col(), 3);
    EXPECT_EQ(s.cursor_row(), 24);

    // The last cell of the screen wraps at once and scrolls the screen.
    Screen full = tagged();
    full.go_to(80, 25);
    full.write("z");
    EXPECT_EQ(tags(full), "BCDEFGHIJKLMNOPQRSTUVWXY ");
    EXPECT_EQ(full.at(80, 24).ch, 'z');
    EXPECT_EQ(full.cursor_row(), 25);
    EXPECT_EQ(full.cursor_col(), 1);
}

TEST(Screen, RowInsertAndDeleteStayInsideTheWindow) {
    struct Case {
        const char* name;
        bool insert;
        const char* tags;
    };
    const Case cases[] = {
        {"delete at row 2", false, "ACDEFGHIJKLMNOPQRSTUVWX Y"},
        {"insert at row 2", true, "A BCDEFGHIJKLMNOPQRSTUVWY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s = tagged();
        s.set_bg(0);
        s.set_fg(7);
        s.window(1, 1, 80, 24);
        s.go_to(1, 2);
        if (c.insert) s.insert_row();
        else s.delete_row();
        EXPECT_EQ(tags(s), c.tags);
        const int opened = c.insert ? 2 : 24;
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(s.at(col, opened), text_blank) << col;
        EXPECT_EQ(s.cursor_row(), 2);  // the cursor stays where it was
    }
}

TEST(Screen, GotoOutsideTheWindowIsIgnored) {
    Screen s;
    s.window(1, 1, 80, 24);
    s.go_to(5, 6);
    for (auto [col, row] : {std::pair{1, 25}, {81, 1}, {0, 3}, {3, 0}}) {
        s.go_to(col, row);
        EXPECT_EQ(s.cursor_col(), 5);
        EXPECT_EQ(s.cursor_row(), 6);
    }
    s.go_to(80, 24);
    EXPECT_EQ(s.cursor_col(), 80);
    EXPECT_EQ(s.cursor_row(), 24);
}

TEST(Screen, ClearsUseTheCurrentColoursWithinTheWindow) {
    Screen s = tagged();
    s.set_bg(7);
    s.set_fg(0);
    s.window(10, 5, 20, 8);
    s.go_to(4, 2);
    s.clear();
    EXPECT_EQ(s.cursor_col(), 10);
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.at(10, 5), (Cell{' ', 0, 7}));
    EXPECT_EQ(s.at(20, 8), (Cell{' ', 0, 7}));
    EXPECT_EQ(s.at(21, 8), Cell{});
    EXPECT_EQ(s.at(1, 5).ch, 'E');

    s.window(1, 1, 40, 25);
    s.go_to(10, 3);
    s.set_bg(0);
    s.set_fg(7);
    s.clear_eol();
    EXPECT_EQ(s.at(9, 3), Cell{});
    EXPECT_EQ(s.at(10, 3), text_blank);
    EXPECT_EQ(s.at(40, 3), text_blank);
    EXPECT_EQ(s.at(41, 3), Cell{});
    EXPECT_EQ(s.cursor_col(), 10);  // the cursor stays
}

TEST(Screen, SetModeRestoresFullWindowAndNormalColours) {
    Screen s;
    s.set_bg(7);
    s.set_fg(0);
    s.window(3, 3, 10, 10);
    s.set_mode();
    EXPECT_EQ(s.fg(), DEFAULT_COLOUR);
    EXPECT_EQ(s.bg(), DEFAULT_COLOUR);
    EXPECT_EQ(s.win_left(), 1);
    EXPECT_EQ(s.win_bottom(), 25);
    s.window(0, 1, 80, 25);  // an impossible window changes nothing
    s.window(5, 9, 4, 10);
    EXPECT_EQ(s.win_left(), 1);
}

TEST(Screen, NotesRowMovesOfFullWidthWindowsAndMergesRuns) {
    Screen s;
    s.set_bg(0);
    s.set_fg(7);
    s.window(1, 1, 80, 24);
    for (int i = 0; i < 3; ++i) {
        s.go_to(1, 2);
        s.delete_row();
    }
    s.go_to(1, 2);
    s.insert_row();
    ASSERT_EQ(s.shift_count(), 2);
    EXPECT_EQ(s.shift(0).top, 2);
    EXPECT_EQ(s.shift(0).bottom, 24);
    EXPECT_EQ(s.shift(0).count, 3);
    EXPECT_EQ(s.shift(0).fill, text_blank);
    EXPECT_EQ(s.shift(1).count, -1);

    s.take_shifts();
    s.window(2, 1, 80, 24);  // a terminal cannot move part of a line
    s.delete_row();
    EXPECT_EQ(s.shift_count(), 0);
    EXPECT_FALSE(s.shifts_lost());

    s.window(1, 1, 80, 25);
    for (int i = 0; i <= Screen::MAX_SHIFTS; ++i) {
        s.go_to(1, 1 + i % 2);
        s.delete_row();
    }
    EXPECT_TRUE(s.shifts_lost());
    EXPECT_EQ(s.shift_count(), 0);
}
