// Ctrl-L with the real reader: whatever others wrote on its screen (a
// background job, wall), one Ctrl-L brings back the model's screen, read
// back through libvterm, xterm.js and pyte, and its bytes are one whole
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

// What another writer leaves: text, colours, a scroll region, autowrap on.
const std::string GARBAGE = "\x1b[5;9HGARBAGE\n\x1b[31;43mBroadcast message\x1b[3;20r\x1b[?7h\r\n";

TEST(CtrlL, RepaintsWhatOthersWroteWithOneWholeFrame) {
    PtySession s(PROGRAM, COLS, ROWS);
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(s.output().substr(0, QUERY.size()), QUERY);
    const std::string first_frame = s.output().substr(QUERY.size());

    std::optional<std::string> out = s.press(CTRL_L);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, first_frame) << "not the whole frame, or more than it";
    EXPECT_EQ(page_difference(s, 1), "");

    for (int top : {1 + PAGE, 1 + 2 * PAGE}) {
        SCOPED_TRACE("top row " + std::to_string(top));
        ASSERT_TRUE(s.press(PGDN));
        const ssize_t n = write(s.shared_terminal(), GARBAGE.data(), GARBAGE.size());
        ASSERT_EQ(n, static_cast<ssize_t>(GARBAGE.size()));
        ASSERT_TRUE(s.settle());
        ASSERT_NE(page_difference(s.screen(), top), "") << "the garbage changed nothing";
        out = s.press(CTRL_L);
        ASSERT_TRUE(out);
        EXPECT_EQ(page_difference(s, top), "");
        test_support::PyteScreen pyte(COLS, ROWS);  // fed everything the terminal got
        pyte.feed(s.output());
        EXPECT_EQ(page_difference(pyte, top), "") << "in pyte";
        // Still a key the reader ignores: nothing moved, and a second
        // Ctrl-L writes the same frame again.
        const std::optional<std::string> again = s.press(CTRL_L);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *out);
    }
    EXPECT_EQ(s.esc_difference(), "");
}

}  // namespace
