// The screen model: each console operation's effect on cells, cursor,
// window and colours, and the row moves it notes for the renderer.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "console/screen.h"

using console::Cell;
using console::DEFAULT_COLOUR;
using console::Screen;

namespace {

constexpr int COLS = console::SCREEN_COLS, ROWS = console::SCREEN_ROWS;

// Row r starts with a tag letter, so moved rows can be told apart.
char tag(int row) { return static_cast<char>('A' + row - 1); }

Screen tagged() {
    Screen s;
    for (int r = 1; r <= ROWS; ++r) {
        s.go_to(1, r);
        const char text[] = {tag(r), 0};
        s.write(text);
    }
    s.go_to(1, 1);
    return s;
}

std::string tags(const Screen& s) {
    std::string t;
    for (int r = 1; r <= ROWS; ++r) t += static_cast<char>(s.at(1, r).ch);
    return t;
}

// The tags of rows first to last, as tags() reads them.
std::string tag_run(int first, int last) {
    std::string t;
    for (int r = first; r <= last; ++r) t += tag(r);
    return t;
}

const Cell text_blank{' ', 7, 0};

}  // namespace

TEST(Screen, WriteWrapsAtTheWindowEdgeAndLineFeedKeepsTheColumn) {
    Screen s;
    s.go_to(COLS - 1, 1);
    s.write("abc");
    EXPECT_EQ(s.at(COLS - 1, 1).ch, 'a');
    EXPECT_EQ(s.at(COLS, 1).ch, 'b');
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
    s.window(1, 1, COLS, ROWS - 1);
    s.go_to(3, ROWS - 1);
    s.write("\n");
    EXPECT_EQ(tags(s), tag_run(2, ROWS - 1) + " " + tag(ROWS));  // at 80x25 "BC...WX Y"
    EXPECT_EQ(s.at(1, ROWS - 1), Cell{});  // blank in the current (default) colours
    EXPECT_EQ(s.cursor_col(), 3);
    EXPECT_EQ(s.cursor_row(), ROWS - 1);

    // The last cell of the screen wraps at once and scrolls the screen.
    Screen full = tagged();
    full.go_to(COLS, ROWS);
    full.write("z");
    EXPECT_EQ(tags(full), tag_run(2, ROWS) + " ");
    EXPECT_EQ(full.at(COLS, ROWS - 1).ch, 'z');
    EXPECT_EQ(full.cursor_row(), ROWS);
    EXPECT_EQ(full.cursor_col(), 1);
}

TEST(Screen, RowInsertAndDeleteStayInsideTheWindow) {
    struct Case {
        const char* name;
        bool insert;
        std::string tags;
    };
    // The window is all but the last row, whose tag stays.
    const Case cases[] = {
        {"delete at row 2", false, tag_run(1, 1) + tag_run(3, ROWS - 1) + " " + tag(ROWS)},  // "ACD...WX Y"
        {"insert at row 2", true, tag_run(1, 1) + " " + tag_run(2, ROWS - 2) + tag(ROWS)},   // "A BC...VWY"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s = tagged();
        s.set_bg(0);
        s.set_fg(7);
        s.window(1, 1, COLS, ROWS - 1);
        s.go_to(1, 2);
        if (c.insert) s.insert_row();
        else s.delete_row();
        EXPECT_EQ(tags(s), c.tags);
        const int opened = c.insert ? 2 : ROWS - 1;
        for (int col = 1; col <= COLS; ++col) ASSERT_EQ(s.at(col, opened), text_blank) << col;
        EXPECT_EQ(s.cursor_row(), 2);  // the cursor stays where it was
    }
}

TEST(Screen, GotoOutsideTheWindowIsIgnored) {
    Screen s;
    s.window(1, 1, COLS, ROWS - 1);
    s.go_to(5, 6);
    for (auto [col, row] : {std::pair{1, ROWS}, {COLS + 1, 1}, {0, 3}, {3, 0}}) {
        s.go_to(col, row);
        EXPECT_EQ(s.cursor_col(), 5);
        EXPECT_EQ(s.cursor_row(), 6);
    }
    s.go_to(COLS, ROWS - 1);
    EXPECT_EQ(s.cursor_col(), COLS);
    EXPECT_EQ(s.cursor_row(), ROWS - 1);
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

    s.window(1, 1, 40, ROWS);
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
    EXPECT_EQ(s.win_bottom(), ROWS);
    s.window(0, 1, COLS, ROWS);  // an impossible window changes nothing
    s.window(5, 9, 4, 10);
    EXPECT_EQ(s.win_left(), 1);
}

TEST(Screen, NotesRowMovesOfFullWidthWindowsAndMergesRuns) {
    Screen s;
    s.set_bg(0);
    s.set_fg(7);
    s.window(1, 1, COLS, ROWS - 1);
    for (int i = 0; i < 3; ++i) {
        s.go_to(1, 2);
        s.delete_row();
    }
    s.go_to(1, 2);
    s.insert_row();
    ASSERT_EQ(s.shift_count(), 2);
    EXPECT_EQ(s.shift(0).top, 2);
    EXPECT_EQ(s.shift(0).bottom, ROWS - 1);
    EXPECT_EQ(s.shift(0).count, 3);
    EXPECT_EQ(s.shift(0).fill, text_blank);
    EXPECT_EQ(s.shift(1).count, -1);

    s.take_shifts();
    s.window(2, 1, COLS, ROWS - 1);  // a terminal cannot move part of a line
    s.delete_row();
    EXPECT_EQ(s.shift_count(), 0);
    EXPECT_FALSE(s.shifts_lost());

    s.window(1, 1, COLS, ROWS);
    for (int i = 0; i <= Screen::MAX_SHIFTS; ++i) {
        s.go_to(1, 1 + i % 2);
        s.delete_row();
    }
    EXPECT_TRUE(s.shifts_lost());
    EXPECT_EQ(s.shift_count(), 0);
}

// A frame that replays the noted row moves and then looks only at the
// changed rows must find every other row as the model has it, whatever
// the operations; and rows that only moved are not counted as changed.
TEST(Screen, ChangedRowsAreAllAFrameThatReplaysTheMovesMustLookAt) {
    using Rows = std::array<std::array<Cell, COLS>, ROWS>;
    auto model_rows = [](const Screen& s) {
        Rows rows;
        for (int r = 1; r <= ROWS; ++r)
            for (int c = 1; c <= COLS; ++c) rows[r - 1][c - 1] = s.at(c, r);
        return rows;
    };
    std::mt19937 rng(22);
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    Screen s;
    Rows frame = model_rows(s);
    s.take_shifts();
    s.take_changed_rows();
    int frames = 0, unchanged = 0;
    for (int step = 0; step < 20000; ++step) {
        switch (pick(0, 9)) {
            case 0: {
                const int left = pick(1, COLS), top = pick(1, ROWS);
                s.window(pick(0, 3) ? 1 : left, top, pick(0, 3) ? COLS : pick(left, COLS), pick(top, ROWS));
                break;
            }
            case 1: s.go_to(pick(1, COLS), pick(1, ROWS)); break;
            case 2: s.write(std::string(static_cast<std::size_t>(pick(1, 100)), static_cast<char>(pick('a', 'z'))).c_str()); break;
            case 3: s.write("ab\ncd\n\nef"); break;
            case 4: s.clear_eol(); break;
            case 5: if (pick(0, 20) == 0) s.clear(); break;
            case 6: s.insert_row(); break;
            case 7: s.delete_row(); break;
            case 8: s.set_fg(pick(0, 15)); s.set_bg(pick(0, 7)); break;
            default: {
                ++frames;
                if (!s.shifts_lost())
                    for (int i = 0; i < s.shift_count(); ++i) {
                        const console::RowShift& m = s.shift(i);
                        const Rows was = frame;
                        console::shift_block(
                            m.top, m.bottom, m.count, [&](int to, int from) { frame[to - 1] = was[from - 1]; },
                            [&](int r) { frame[r - 1].fill(m.fill); });
                    }
                const Rows now = model_rows(s);
                for (int r = 1; r <= ROWS; ++r) {
                    if (s.changed_rows() >> (r - 1) & 1u) continue;
                    ++unchanged;
                    ASSERT_EQ(frame[r - 1], now[r - 1]) << "row " << r << " at step " << step;
                }
                frame = now;
                s.take_shifts();
                s.take_changed_rows();
            }
        }
    }
    EXPECT_GT(frames, 1000);
    EXPECT_GT(unchanged, 1000);  // the check above looked at rows
}

TEST(Screen, OnlyTheRowsAnOperationWritesCountAsChanged) {
    const struct {
        const char* name;
        void (*ops)(Screen&);
        std::uint32_t rows;
    } cases[] = {
        {"moves and colours", [](Screen& s) { s.go_to(5, 5); s.set_fg(3); s.window(1, 1, COLS, ROWS - 1); }, 0},
        {"a write on row 3", [](Screen& s) { s.go_to(4, 3); s.write("x"); }, 1u << 2},
        {"a write past the edge", [](Screen& s) { s.go_to(COLS, 3); s.write("xy"); }, 3u << 2},
        {"clear to the end of row 7", [](Screen& s) { s.go_to(1, 7); s.clear_eol(); }, 1u << 6},
        {"a clear in rows 2 to 4", [](Screen& s) { s.window(1, 2, COLS, 4); s.clear(); }, 7u << 1},
        // The rows below row 2 only moved up: the one row opened is new.
        {"a one-row move", [](Screen& s) { s.window(1, 1, COLS, ROWS - 1); s.go_to(1, 2); s.delete_row(); }, 1u << (ROWS - 2)},
        {"a move down", [](Screen& s) { s.window(1, 1, COLS, ROWS - 1); s.go_to(1, 2); s.insert_row(); }, 1u << 1},
        // A narrow window's move is no line move a frame can replay.
        {"a move in a narrow window", [](Screen& s) { s.window(2, 5, COLS - 1, 6); s.delete_row(); }, 3u << 4},
    };
    for (const auto& c : cases) {
        Screen s;
        EXPECT_EQ(s.changed_rows(), Screen::ALL_ROWS) << c.name;  // a new model: nothing is known shown
        s.take_changed_rows();
        s.take_shifts();
        c.ops(s);
        EXPECT_EQ(s.changed_rows(), c.rows) << c.name;
    }
    // A row written and then moved keeps its bit, on the row it moved to.
    Screen s;
    s.take_changed_rows();
    s.go_to(1, 10);
    s.write("x");
    s.window(1, 1, COLS, ROWS - 1);
    s.go_to(1, 2);
    s.delete_row();
    EXPECT_EQ(s.changed_rows(), (1u << 8) | (1u << (ROWS - 2)));
}
