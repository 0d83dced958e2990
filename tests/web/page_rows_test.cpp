// The page's rows from the screen model: markup whose text is the row's
// characters, whose spans carry the cells' colours and the cursor, and
// which is handed over only for rows that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "console/web/page_rows.h"

namespace {

using console::PageRows;
using console::Screen;

constexpr int COLS = console::SCREEN_COLS, ROWS = console::SCREEN_ROWS;

// A row's markup as the page shows it: each cell's character, foreground
// and background (hex digits), and the cursor's column (0: none).
struct Shown {
    std::string text, fg, bg;
    int cursor = 0;
    int cursors = 0;
};

Shown shown(const std::string& markup) {
    Shown s;
    static const std::regex span("<span class=\"f([0-9a-f]) b([0-9a-f])( cursor)?\">([^<]*)</span>");
    std::string rest = markup;
    std::smatch m;
    while (std::regex_search(rest, m, span)) {
        EXPECT_EQ(m.position(0), 0) << "markup outside the spans: " << rest;
        std::string text = m[4];
        text = std::regex_replace(text, std::regex("&lt;"), "<");
        text = std::regex_replace(text, std::regex("&gt;"), ">");
        text = std::regex_replace(text, std::regex("&amp;"), "&");
        if (m[3].matched) {
            EXPECT_EQ(text.size(), 1u) << "the cursor's span holds one cell";
            s.cursor = static_cast<int>(s.text.size()) + 1;
            ++s.cursors;
        }
        s.text += text;
        s.fg += std::string(text.size(), m[1].str()[0]);
        s.bg += std::string(text.size(), m[2].str()[0]);
        rest = m.suffix();
    }
    EXPECT_EQ(rest, "");
    return s;
}

std::map<int, std::string> update(PageRows& rows, Screen& s) {
    std::map<int, std::string> changed;
    rows.update(
        s, [](int, int, int) {}, [&](int row, const std::string& markup) { changed[row] = markup; });
    return changed;
}

// The page's rows as page.html keeps them: moved as a block, rewritten
// where they changed.
struct FakePage {
    std::vector<std::string> rows = std::vector<std::string>(ROWS);
    int rewritten = 0;

    void show(PageRows& page_rows, Screen& s) {
        page_rows.update(
            s,
            [&](int top, int bottom, int count) {
                auto first = rows.begin() + (top - 1), last = rows.begin() + bottom;
                for (int n = count < 0 ? -count : count; n > 0; --n)
                    if (count > 0) std::rotate(first, first + 1, last);
                    else std::rotate(first, last - 1, last);
            },
            [&](int row, const std::string& markup) {
                rows[static_cast<std::size_t>(row - 1)] = markup;
                ++rewritten;
            });
    }
};

TEST(PageRows, EveryRowIsAllItsCellsInTheirColours) {
    Screen s;
    s.set_bg(1);
    s.set_fg(14);
    s.write("a<b>&c");
    s.set_bg(0);  // the page's normal colours, which the rest of the row has as the model's default
    s.set_fg(7);
    const char odd[] = {'\x01', '\x7f', '\xb0', 0};
    s.write(odd);
    s.go_to(40, 3);
    PageRows rows(0x07);
    const auto changed = update(rows, s);
    ASSERT_EQ(changed.size(), static_cast<std::size_t>(ROWS));
    const Shown top = shown(changed.at(1));
    EXPECT_EQ(top.text, "a<b>&c???" + std::string(COLS - 9, ' '));
    EXPECT_EQ(top.fg, std::string(6, 'e') + std::string(COLS - 6, '7'));
    EXPECT_EQ(top.bg, std::string(6, '1') + std::string(COLS - 6, '0'));
    EXPECT_EQ(top.cursors, 0);
    const Shown third = shown(changed.at(3));
    EXPECT_EQ(third.text, std::string(COLS, ' '));
    EXPECT_EQ(third.cursor, 40);
    EXPECT_EQ(third.cursors, 1);
    for (int r = 1; r <= ROWS; ++r) EXPECT_EQ(shown(changed.at(r)).text.size(), static_cast<std::size_t>(COLS)) << "row " << r;
}

TEST(PageRows, OnlyRowsThatChangedAreHandedOver) {
    Screen s;
    s.write("hello");
    PageRows rows(0x07);
    update(rows, s);
    EXPECT_TRUE(update(rows, s).empty()) << "nothing changed";

    struct Step {
        const char* what;
        void (*act)(Screen&);
        std::vector<int> rows;
    };
    const Step steps[] = {
        {"a character on row 5", [](Screen& m) { m.go_to(10, 5), m.write("x"), m.go_to(1, 1); }, {1, 5}},
        {"the same character again", [](Screen& m) { m.go_to(10, 5), m.write("x"), m.go_to(1, 1); }, {}},
        {"a colour alone", [](Screen& m) { m.go_to(10, 5), m.set_bg(4), m.write("x"), m.go_to(1, 1); }, {5}},
        {"the cursor alone", [](Screen& m) { m.go_to(3, 20); }, {1, 20}},
        {"the cursor along its row", [](Screen& m) { m.go_to(4, 20); }, {20}},
        {"default colours where the normal ones were", [](Screen& m) {
             m.set_fg(7), m.set_bg(0), m.go_to(1, 9), m.write(" "), m.go_to(4, 20);
         }, {}},
    };
    for (const Step& step : steps) {
        step.act(s);
        std::vector<int> got;
        for (const auto& [row, markup] : update(rows, s)) got.push_back(row);
        EXPECT_EQ(got, step.rows) << step.what;
    }
}

// n rows deleted at the top of the window top..bottom, the cursor parked.
void delete_rows(Screen& m, int top, int bottom, int n) {
    m.window(1, top, COLS, bottom);
    for (int i = 0; i < n; ++i) m.go_to(1, 1), m.delete_row();
    m.window(1, 1, COLS, ROWS);
    m.go_to(1, ROWS);
}

// Row moves replayed on the page's rows leave them as a page drawn afresh
// would be, and a one-row move rewrites only the rows that are new.
TEST(PageRows, RowMovesLeaveThePageAsDrawnAfresh) {
    struct Step {
        const char* what;
        void (*act)(Screen&);
        int most_rewritten;
    };
    auto numbered = [](Screen& m) {
        for (int r = 1; r <= ROWS; ++r) {
            m.go_to(1, r);
            m.set_bg(r % 8);
            m.write(("row " + std::to_string(r)).c_str());
        }
        m.go_to(1, ROWS);
    };
    const Step steps[] = {
        {"a row deleted in a window that leaves out the last row", [](Screen& m) {
             m.window(1, 1, COLS, ROWS - 1), m.go_to(1, 2), m.delete_row(), m.window(1, 1, COLS, ROWS),
                 m.go_to(4, ROWS - 1), m.write("new"), m.go_to(1, ROWS);
         }, 1},
        {"a row inserted there", [](Screen& m) {
             m.window(1, 1, COLS, ROWS - 1), m.go_to(1, 2), m.insert_row(), m.go_to(4, 2), m.write("top"),
                 m.window(1, 1, COLS, ROWS), m.go_to(1, ROWS);
         }, 1},
        {"three moves in one frame", [](Screen& m) { delete_rows(m, 3, 20, 3); }, 3},
        {"the window scrolled by a line feed at its bottom", [](Screen& m) {
             m.window(10, 5, 70, 15), m.go_to(1, 11), m.write("end\n"), m.window(1, 1, COLS, ROWS), m.go_to(1, ROWS);
         }, ROWS},
        {"more moves than the model keeps", [](Screen& m) { delete_rows(m, 2, ROWS - 1, 20); }, ROWS},
        {"the cursor on row 10", [](Screen& m) { m.go_to(5, 10); }, 2},
        {"the cursor's row moved up, the cursor moved on", [](Screen& m) {
             m.window(1, 1, COLS, ROWS - 1), m.go_to(1, 2), m.delete_row(), m.window(1, 1, COLS, ROWS), m.go_to(7, 12);
         }, 3},
    };
    Screen s;
    numbered(s);
    PageRows page_rows(0x07);
    FakePage page;
    page.show(page_rows, s);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        page.rewritten = 0;
        step.act(s);
        page.show(page_rows, s);
        EXPECT_LE(page.rewritten, step.most_rewritten);
        PageRows fresh(0x07);
        for (int r = 1; r <= ROWS; ++r) {
            const int cursor = s.cursor_row() == r ? s.cursor_col() : 0;
            EXPECT_EQ(page.rows[static_cast<std::size_t>(r - 1)], fresh.markup(s, r, cursor)) << "row " << r;
        }
    }
}

}  // namespace
