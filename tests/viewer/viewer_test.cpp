// The viewer driven by scripted key codes through the console model: the
// screen after every pass against the manual's rows, the clamps, the
// dispatch order, and what an ignored key costs on the wire.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "document/doc_rows.h"
#include "tests/support/manual_rows.h"
#include "tests/support/scripted_host.h"
#include "viewer/viewer.h"

using namespace test_support;
namespace k = test_support::key;

// The largest top row of the manual the build compiled in.
constexpr int LAST = LAST_TOP;
// A page move, and a top row well inside the manual, from which a page
// up moves a whole page.
constexpr int PAGE = TEXT_AREA_ROWS;
constexpr int MID = PAGE + 2 + (LAST - PAGE - 2) / 2;

namespace {

// Runs the script, checking the screen at every wait against a fresh
// repaint at the top_row that the viewer holds then.
struct ViewerRun {
    ScriptedHost backend;
    std::vector<int> tops;  // top_row at each wait

    explicit ViewerRun(const std::vector<Burst>& script, int cols = SCREEN_WIDTH, int rows = SCREEN_HEIGHT)
        : backend(cols, rows) {
        for (const Burst& b : script) backend.add(b);
        backend.on_wait = [this](const console::Screen& screen) {
            tops.push_back(top_row);
            ASSERT_EQ(frame_differences(screen, top_row), "");
            ASSERT_EQ(screen.cursor_col(), 1);
            ASSERT_EQ(screen.cursor_row(), KEY_HELP_ROW);
            ASSERT_EQ(differences(backend.term, screen), "");
        };
        run_viewer_with(backend);
    }
};

}  // namespace

TEST(Viewer, StartsOnRowsOneToTwentyThreeAndLeavesABlankScreen) {
    ViewerRun run({});
    EXPECT_EQ(run.tops, std::vector<int>{1});
    const console::Screen& s = console::con_screen();
    for (int r = 1; r <= SCREEN_HEIGHT; ++r)
        for (int c = 1; c <= SCREEN_WIDTH; ++c) ASSERT_EQ(s.at(c, r), (console::Cell{' ', TEXT_FG, TEXT_BG})) << c << "," << r;
    EXPECT_EQ(s.cursor_col(), 1);
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(differences(run.backend.term, s), "");
}

// The one place the colours stand as numbers: every other check takes
// them from their names in viewer/viewer.h.
TEST(Viewer, BarsAreBlackOnLightGrayAndTheTextLightGrayOnBlack) {
    constexpr std::uint8_t black = 0, light_gray = 7;
    ScriptedHost host;
    std::vector<console::Cell> seen;
    host.on_wait = [&](const console::Screen& s) {
        if (seen.empty()) seen = {s.at(1, TITLE_ROW), s.at(5, KEY_HELP_ROW), s.at(TEXT_COLUMN, FIRST_TEXT_ROW)};
    };
    run_viewer_with(host);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (console::Cell{' ', black, light_gray}));
    EXPECT_EQ(seen[1], (console::Cell{'P', black, light_gray}));
    EXPECT_EQ(seen[2].fg, light_gray);
    EXPECT_EQ(seen[2].bg, black);
}

TEST(Viewer, PageMovesAndJumpsClampToTheDocument) {
    struct Case {
        int from;
        Burst key;
        int to;
    };
    const Case cases[] = {
        {1, k::pgup, 1},     {PAGE + 1, k::pgup, 1},    {PAGE + 2, k::pgup, 2},    {MID, k::pgup, MID - PAGE},
        {LAST - PAGE - 1, k::pgdn, LAST - 1}, {LAST - PAGE, k::pgdn, LAST}, {LAST, k::pgdn, LAST}, {1, k::pgdn, 1 + PAGE},
        {MID, k::home, 1},   {MID, k::end, LAST},  {LAST, k::end, LAST},  {1, k::home, 1},
        {LAST, k::down, LAST}, {LAST - 1, k::down, LAST}, {1, k::up, 1},       {2, k::up, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from));
        // Reach the start row with page moves and single steps.
        std::vector<Burst> script;
        int at = 1;
        while (at + PAGE <= c.from) script.push_back(k::pgdn), at += PAGE;
        while (at < c.from) script.push_back(k::down), ++at;
        script.push_back(c.key);
        ViewerRun run(script);
        ASSERT_GE(run.tops.size(), 2u);
        EXPECT_EQ(run.tops[run.tops.size() - 2], c.from);
        EXPECT_EQ(run.tops.back(), c.to);
    }
}

TEST(Viewer, KeysThatChangeNothingWriteNothing) {
    // Ignored keys and moves at a limit: the cursor is already parked, so
    // the frame after each of them is empty.
    const std::vector<Burst> ignored = {
        {'x'}, {'P'}, {'H'}, {'I'}, {'G'}, {'Q'}, {'O'}, {0, 75}, {0, 77}, {0, 59}, {0, 134}, {13}, {0, 3},
    };
    struct Case {
        const char* limit;
        std::vector<Burst> to_it;        // the keys that get there first
        std::vector<Burst> moves_at_it;  // moves that cannot go past it
        int top;
    };
    const Case cases[] = {
        {"the start", {}, {k::home, k::pgup, k::up}, 1},
        {"the end", {k::end}, {k::end, k::pgdn, k::down}, LAST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("at ") + c.limit);
        std::vector<Burst> script = c.to_it;
        script.insert(script.end(), ignored.begin(), ignored.end());
        script.insert(script.end(), c.moves_at_it.begin(), c.moves_at_it.end());
        ViewerRun run(script);
        // Frames: the first page, one after each key, the final clear.
        const std::vector<std::string>& frames = run.backend.frames;
        const std::size_t there = 1 + c.to_it.size();
        ASSERT_EQ(frames.size(), there + ignored.size() + c.moves_at_it.size() + 1);
        for (std::size_t i = there; i + 1 < frames.size(); ++i) EXPECT_EQ(frames[i], "") << "frame " << i;
        ASSERT_EQ(run.tops.size(), frames.size() - 1);
        for (std::size_t i = there - 1; i < run.tops.size(); ++i) EXPECT_EQ(run.tops[i], c.top) << "wait " << i;
    }
}

TEST(Viewer, CodesTypedHardBehindAnotherKeyActOnTheSecondTest) {
    struct Case {
        const char* name;
        std::vector<Burst> script;
        int top;  // at the last wait
    };
    const Case cases[] = {
        {"P behind a key is Down", {{'a', 'P'}}, 2},
        {"H behind a key is Up", {k::pgdn, {'a', 'H'}}, PAGE},
        {"I behind a key is PgUp", {k::end, {'a', 'I'}}, LAST - PAGE},
        {"G behind a key is Home", {k::end, {'a', 'G'}}, 1},
        {"Q behind a key is PgDn", {{'a', 'Q'}}, 1 + PAGE},
        {"O behind a key is End", {{'a', 'O'}}, LAST},
        {"Esc behind a key is ignored", {{'a', 27}, k::down}, 2},
        {"a key before an arrow eats its 0; the scan code is lost", {{'a', 0, 80}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerRun run(c.script);
        EXPECT_EQ(run.tops.back(), c.top);
    }
}

TEST(Viewer, EscWithUpWaitingClearsOnlyTheReducedWindow) {
    ViewerRun run({k::pgdn, {27, 'H'}});
    EXPECT_EQ(top_row, PAGE);
    const console::Screen& s = console::con_screen();
    for (int r = 1; r <= LAST_TEXT_ROW; ++r)
        for (int c = 1; c <= SCREEN_WIDTH; ++c) ASSERT_EQ(s.at(c, r), (console::Cell{' ', TEXT_FG, TEXT_BG}));
    EXPECT_EQ(s.at(5, KEY_HELP_ROW).ch, 'P');  // the key-help bar stays
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(differences(run.backend.term, s), "");
}

TEST(Viewer, EveryTopRowOneRowAtATimeBothWays) {
    // Down from the top to the end and five steps past it, then as many up.
    const int steps = LAST + 4;
    std::vector<Burst> script;
    for (int i = 0; i < steps; ++i) script.push_back(k::down);
    for (int i = 0; i < steps; ++i) script.push_back(k::up);
    ViewerRun run(script);
    ASSERT_EQ(run.tops.size(), static_cast<std::size_t>(2 * steps + 1));
    for (int i = 0; i <= 2 * steps; ++i) {
        int want = i <= LAST - 1 ? 1 + i : i <= steps ? LAST : std::max(1, LAST - (i - steps));
        ASSERT_EQ(run.tops[i], want) << i;
    }
    // A one-row move costs the new row's text and a few bytes: one
    // scroll, the row, the cursor park.
    const auto& rows = manual_rows();
    for (int i = 1; i <= 2 * steps; ++i) {
        const std::string& f = run.backend.frames[i];
        if (run.tops[i] == run.tops[i - 1]) {
            EXPECT_EQ(f, "") << i;
            continue;
        }
        const bool down = run.tops[i] > run.tops[i - 1];
        const std::size_t text = rows[run.tops[i] + (down ? PAGE - 1 : 0)].size();
        EXPECT_LE(f.size(), text + 24) << "frame " << i;
    }
}

TEST(Viewer, RandomWalksMatchAFreshRepaintOnEveryWindowSize) {
    const Burst keys[] = {k::up, k::down, k::pgup, k::pgdn, k::home, k::end, {'x'}};
    const std::pair<int, int> sizes[] = {{SCREEN_WIDTH, SCREEN_HEIGHT}, {SCREEN_WIDTH + 1, SCREEN_HEIGHT + 1}, {132, 43}};
    std::mt19937 rng(20261220);
    for (auto [cols, rows] : sizes) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        std::vector<Burst> script;
        for (int i = 0; i < 1500; ++i) {
            // Mostly single steps, with runs of them arriving as one burst.
            int pick = static_cast<int>(rng() % 10);
            if (pick < 7) {
                Burst b;
                const Burst& step = pick < 4 ? k::down : k::up;
                int n = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 30 : 2));
                for (int j = 0; j < n; ++j) b.insert(b.end(), step.begin(), step.end());
                script.push_back(b);
            } else {
                script.push_back(keys[rng() % std::size(keys)]);
            }
        }
        ViewerRun run(script, cols, rows);
        EXPECT_EQ(run.tops.size(), script.size() + 1);
    }
}

TEST(Viewer, ABurstOfDownsIsOneFrameWithOneScroll) {
    const auto& rows = manual_rows();
    for (int n : {2, 5, 15, PAGE, 40}) {
        SCOPED_TRACE(n);
        Burst burst;
        for (int i = 0; i < n; ++i) burst.insert(burst.end(), k::down.begin(), k::down.end());
        ViewerRun run({k::pgdn, burst});
        ASSERT_EQ(run.tops.size(), 3u);
        EXPECT_EQ(run.tops[2], 1 + PAGE + n);
        const std::string& f = run.backend.frames[2];
        // Row deletes in the frame, as CSI [n] M: at most one.
        static const std::regex delete_rows("\x1b\\[([0-9]*)M");
        std::vector<std::string> counts;
        for (std::sregex_iterator it(f.begin(), f.end(), delete_rows), end; it != end; ++it) counts.push_back((*it)[1]);
        if (n >= PAGE) {
            EXPECT_TRUE(counts.empty());  // everything moved out: painted, not scrolled
            continue;
        }
        EXPECT_LE(counts.size(), 1u);
        // The rows that stay on screen (rows 1 + PAGE + n to 2 * PAGE of the
        // manual) are moved by the terminal, not sent again.
        for (int d = 1 + PAGE + n; d <= 2 * PAGE; ++d) {
            if (rows[d].size() < 20) continue;  // short rows may come again inside others
            EXPECT_EQ(f.find(rows[d]), std::string::npos) << "row " << d << " sent again";
        }
    }
}
