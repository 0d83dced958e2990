// Ctrl-L with the real reader: whatever others wrote on its screen (a
// background job, wall), one Ctrl-L brings back the model's screen, read
// back through libvterm and through pyte, and its bytes are one whole
// frame, the same as the first, and nothing more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/pty/pty_session.h"
#include "tests/pty/screen_checks.h"
#include "tests/support/pyte_screen.h"

namespace {

using namespace pty_test;

const std::string CTRL_L = "\x0c";
const std::string QUERY = "\x1b[?u\x1b[c";  // ahead of the first frame, not part of it

// What another writer leaves: text, colours, a scroll region, autowrap on.
const std::string GARBAGE = "\x1b[5;9HGARBAGE\n\x1b[31;43mBroadcast message\x1b[3;20r\x1b[?7h\r\n";

// Empty when pyte, fed everything the terminal got, shows what libvterm shows.
std::string pyte_difference(const PtySession& s) {
    test_support::PyteScreen pyte(80, 25);
    pyte.feed(s.output());
    const test_support::VtermScreen& vterm = const_cast<PtySession&>(s).screen();
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const test_support::TermCell a = vterm.cell(col, row), b = pyte.cell(col, row);
            if (a.ch != b.ch || a.fg != b.fg || a.bg != b.bg)
                return "cell (" + std::to_string(col) + "," + std::to_string(row) + ") differs in pyte: " +
                       std::to_string(b.ch) + " fg " + std::to_string(b.fg) + " bg " + std::to_string(b.bg) +
                       ", libvterm " + std::to_string(a.ch) + " fg " + std::to_string(a.fg) + " bg " +
                       std::to_string(a.bg);
        }
    }
    if (pyte.cursor_col() != vterm.cursor_col() || pyte.cursor_row() != vterm.cursor_row()) return "cursor differs in pyte";
    return "";
}

TEST(CtrlL, RepaintsWhatOthersWroteWithOneWholeFrame) {
    PtySession s(PROGRAM, 80, 25);
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(s.output().substr(0, QUERY.size()), QUERY);
    const std::string first_frame = s.output().substr(QUERY.size());

    std::optional<std::string> out = s.press(CTRL_L);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, first_frame) << "not the whole frame, or more than it";
    EXPECT_EQ(page_difference(s.screen(), 1), "");

    for (int top : {24, 47}) {
        SCOPED_TRACE("top row " + std::to_string(top));
        ASSERT_TRUE(s.press(PGDN));
        const ssize_t n = write(s.shared_terminal(), GARBAGE.data(), GARBAGE.size());
        ASSERT_EQ(n, static_cast<ssize_t>(GARBAGE.size()));
        ASSERT_TRUE(s.settle());
        ASSERT_NE(page_difference(s.screen(), top), "") << "the garbage changed nothing";
        out = s.press(CTRL_L);
        ASSERT_TRUE(out);
        EXPECT_EQ(page_difference(s.screen(), top), "");
        EXPECT_EQ(pyte_difference(s), "");
        // Still a key the reader ignores: nothing moved, and a second
        // Ctrl-L writes the same frame again.
        const std::optional<std::string> again = s.press(CTRL_L);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *out);
    }
    EXPECT_EQ(s.esc_difference(), "");
}

}  // namespace
