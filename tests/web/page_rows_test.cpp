// The page's rows from the screen model: markup whose text is the row's 80
// characters, whose spans carry the cells' colours and the cursor, and
// which is handed over only for rows that changed.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "console/web/page_rows.h"

namespace {

using console::PageRows;
using console::Screen;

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

std::map<int, std::string> update(PageRows& rows, const Screen& s) {
    std::map<int, std::string> changed;
    rows.update(s, [&](int row, const std::string& markup) { changed[row] = markup; });
    return changed;
}

TEST(PageRows, EveryRowIsItsEightyCellsInTheirColours) {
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
    ASSERT_EQ(changed.size(), 25u);
    const Shown top = shown(changed.at(1));
    EXPECT_EQ(top.text, "a<b>&c???" + std::string(71, ' '));
    EXPECT_EQ(top.fg, std::string(6, 'e') + std::string(74, '7'));
    EXPECT_EQ(top.bg, std::string(6, '1') + std::string(74, '0'));
    EXPECT_EQ(top.cursors, 0);
    const Shown third = shown(changed.at(3));
    EXPECT_EQ(third.text, std::string(80, ' '));
    EXPECT_EQ(third.cursor, 40);
    EXPECT_EQ(third.cursors, 1);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(shown(changed.at(r)).text.size(), 80u) << "row " << r;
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

}  // namespace
