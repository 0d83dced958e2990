// The Windows renderer against a recording fake of the console calls: what
// each kind of frame calls, the notice, the cells around the frame, and the
// real viewer driven through the host by key events over random walks.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/escape/keys.h"
#include "console/input_loop.h"
#include "console/windows/win_keys.h"
#include "console/cells/cell_render.h"
#include "console/notice.h"
#include "document/doc_rows.h"
#include "tests/support/scripted_host.h"
#include "viewer/viewer.h"

using console::ConsoleCell;
using console::CellConsole;
using console::CellRect;
using console::CellRenderer;

namespace {

// The frame's size; the windows below are sized around it.
constexpr int COLS = console::SCREEN_COLS, ROWS = console::SCREEN_ROWS;
// The text area's first and last rows on the console, counted from 0 as
// the console counts them, in a window at the console's top-left.
constexpr int TEXT_TOP = FIRST_TEXT_ROW - 1, TEXT_BOTTOM = LAST_TEXT_ROW - 1;

struct Call {
    enum Kind { write, scroll, cursor } kind;
    CellRect rect;  // write and scroll; a cursor's cell as a 1x1 rectangle
    int count = 0;
    ConsoleCell fill{};
    bool operator==(const Call&) const = default;
};

std::string describe(const std::vector<Call>& calls) {
    std::string s;
    for (const Call& c : calls) {
        const char* kind = c.kind == Call::write ? "write" : c.kind == Call::scroll ? "scroll" : "cursor";
        s += std::string(kind) + "(" + std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) + " " +
             std::to_string(c.rect.width()) + "x" + std::to_string(c.rect.height()) +
             (c.kind == Call::scroll ? " by " + std::to_string(c.count) : "") + ") ";
    }
    return s;
}

// A screen buffer that does what the console calls do, and records them.
// It starts full of a pattern, so cells nobody should touch can be checked.
class FakeConsole final : public CellConsole {
public:
    FakeConsole(int cols, int rows) : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) cell(c, r) = original(c, r);
    }
    static ConsoleCell original(int col, int row) {
        return ConsoleCell{static_cast<std::uint16_t>('a' + (col + 3 * row) % 26), 0x5A};
    }

    void write(const CellRect& r, const ConsoleCell* cells) override {
        calls.push_back({Call::write, r});
        check_inside(r);
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col) cell(col, row) = *cells++;
    }
    bool scroll(const CellRect& r, int count, ConsoleCell fill) override {
        calls.push_back({Call::scroll, r, count, fill});
        check_inside(r);
        if (refuse_scrolls) return false;
        std::vector<ConsoleCell> was;
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col) was.push_back(cell(col, row));
        for (int row = r.top; row <= r.bottom; ++row) {
            const int from = row + count;
            for (int col = r.left; col <= r.right; ++col)
                cell(col, row) = from >= r.top && from <= r.bottom
                                     ? was[static_cast<std::size_t>((from - r.top) * r.width() + col - r.left)]
                                     : fill;
        }
        return true;
    }
    void set_cursor(int col, int row) override {
        calls.push_back({Call::cursor, {col, row, col, row}});
        check_inside({col, row, col, row});
        cursor_col = col;
        cursor_row = row;
    }

    ConsoleCell& cell(int col, int row) { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    // The calls that change cells.
    int drawing_calls() const {
        int n = 0;
        for (const Call& c : calls) n += c.kind != Call::cursor;
        return n;
    }

    std::vector<Call> calls;
    int cursor_col = -1, cursor_row = -1;
    bool refuse_scrolls = false;  // as a console that cannot do the move
    CellRect window;  // calls must stay inside it

private:
    void check_inside(const CellRect& r) {
        EXPECT_FALSE(r.empty());
        EXPECT_TRUE(window.contains(r.left, r.top) && window.contains(r.right, r.bottom))
            << "call outside the window: " << describe({calls.back()});
    }
    int cols_, rows_;
    std::vector<ConsoleCell> cells_;
};

// Empty when the fake shows the model in the frame at the window's
// top-left, with the cursor where the model has it.
std::string frame_mismatch(FakeConsole& con, const CellRenderer& r, const console::Screen& s) {
    const CellRect f = r.frame();
    for (int row = 1; row <= console::SCREEN_ROWS; ++row)
        for (int col = 1; col <= console::SCREEN_COLS; ++col) {
            const ConsoleCell want = r.cell_of(s.at(col, row)), got = con.cell(f.left + col - 1, f.top + row - 1);
            if (!(got == want))
                return "cell (" + std::to_string(col) + "," + std::to_string(row) + ") is '" +
                       std::string(1, static_cast<char>(got.ch)) + "'/" + std::to_string(got.attr) + ", want '" +
                       std::string(1, static_cast<char>(want.ch)) + "'/" + std::to_string(want.attr);
        }
    if (con.cursor_col != f.left + s.cursor_col() - 1 || con.cursor_row != f.top + s.cursor_row() - 1)
        return "cursor at " + std::to_string(con.cursor_col) + "," + std::to_string(con.cursor_row);
    return {};
}

// Empty when the fake shows the too-small notice for the window, on a
// blank window.
std::string notice_mismatch(FakeConsole& con, const CellRect& w, std::uint16_t normal) {
    const int cols = w.width(), rows = w.height();
    const std::vector<std::string> want = console::too_small_notice_rows(cols, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const ConsoleCell got = con.cell(w.left + c, w.top + r);
            if (got.ch != static_cast<unsigned char>(want[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) ||
                got.attr != normal)
                return "notice cell (" + std::to_string(c) + "," + std::to_string(r) + ")";
        }
    return {};
}

CellRect window_at(int left, int top, int cols, int rows) { return {left, top, left + cols - 1, top + rows - 1}; }

// A small model: a title in bar colours, a few text rows, the cursor parked.
console::Screen sample_screen() {
    console::Screen s;
    s.set_bg(7);
    s.set_fg(0);
    s.write("title");
    s.set_bg(0);
    s.set_fg(7);
    for (int row = FIRST_TEXT_ROW; row <= LAST_TEXT_ROW; ++row) {
        s.go_to(TEXT_COLUMN, row);
        s.write(("row " + std::to_string(row)).c_str());
    }
    s.go_to(1, KEY_HELP_ROW);
    return s;
}

// The first frame: the window's cells right of the frame and below it
// blanked in the start's colours (with an 80x25 frame in the default 120x30
// console of Windows 10 and 11, columns 81 to 120 and rows 26 to 30), then
// the frame in one write at the window's top-left; nothing outside the
// window is touched.
TEST(CellRender, FirstFrameBlanksTheWindowAroundItAndTouchesNothingOutsideTheWindow) {
    struct Case {
        CellRect window;
        std::vector<Call> blanks;  // before the frame's write
    };
    const Case cases[] = {
        {window_at(0, 0, COLS, ROWS), {}},
        {window_at(0, 0, COLS + 40, ROWS + 5),
         {{Call::write, window_at(COLS, 0, 40, ROWS + 5)}, {Call::write, window_at(0, ROWS, COLS, 5)}}},
        {window_at(10, 100, COLS + 20, ROWS + 15),
         {{Call::write, window_at(10 + COLS, 100, 20, ROWS + 15)}, {Call::write, window_at(10, 100 + ROWS, COLS, 15)}}},
        {window_at(3, 7, COLS + 1, ROWS), {{Call::write, window_at(3 + COLS, 7, 1, ROWS)}}},
        {window_at(3, 7, COLS, ROWS + 1), {{Call::write, window_at(3, 7 + ROWS, COLS, 1)}}},
    };
    for (std::uint16_t normal : {0x07, 0x1E}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(describe({{Call::write, c.window}}) + " normal " + std::to_string(normal));
            FakeConsole con(COLS + 50, 300);
            con.window = c.window;
            CellRenderer r(normal);
            r.set_window(con.window);
            console::Screen s = sample_screen();
            r.render(s, con);
            std::vector<Call> want = c.blanks;
            want.push_back({Call::write, window_at(c.window.left, c.window.top, COLS, ROWS)});
            const int parked = c.window.top + KEY_HELP_ROW - 1;  // the cursor's row: the key-help bar's
            want.push_back({Call::cursor, {c.window.left, parked, c.window.left, parked}});
            EXPECT_EQ(con.calls, want) << describe(con.calls);
            EXPECT_EQ(frame_mismatch(con, r, s), "");
            for (int row = 0; row < con.rows(); ++row)
                for (int col = 0; col < con.cols(); ++col) {
                    if (r.frame().contains(col, row)) continue;
                    const ConsoleCell want_cell =
                        c.window.contains(col, row) ? ConsoleCell{' ', normal} : FakeConsole::original(col, row);
                    ASSERT_EQ(con.cell(col, row), want_cell) << col << "," << row;
                }
            // Nothing changed: nothing is called, the blanks included.
            con.calls.clear();
            r.render(s, con);
            EXPECT_EQ(con.calls, std::vector<Call>{});
        }
    }
}

TEST(CellRender, TheModelsColoursBecomeAttributeBytesWithDefaultsFromTheStart) {
    struct Case {
        std::uint16_t normal;
        console::Cell cell;
        ConsoleCell want;
    };
    const std::uint8_t D = console::DEFAULT_COLOUR;
    const Case cases[] = {
        {0x07, {'x', D, D}, {'x', 0x07}},
        {0x1E, {'x', D, D}, {'x', 0x1E}},   // yellow on blue at start
        {0x1E, {'x', 0, D}, {'x', 0x10}},   // black on the start's blue
        {0x1E, {'x', D, 7}, {'x', 0x7E}},   // the start's yellow on light gray
        {0x1E, {'x', 15, 4}, {'x', 0x4F}},
        {0x07, {'x', 0, 7}, {'x', 0x70}},   // the bars
        {0x07, {'x', 7, 0}, {'x', 0x07}},   // the text
        {0x0107, {'x', D, D}, {'x', 0x07}}, // high attribute bits (grid lines) are not colours
        {0x07, {7, 7, 0}, {'?', 0x07}},     // a control byte shows as the terminal shows it
        {0x07, {200, 7, 0}, {'?', 0x07}},
    };
    for (const Case& c : cases) {
        const ConsoleCell got = CellRenderer(c.normal).cell_of(c.cell);
        EXPECT_EQ(got, c.want) << "normal " << c.normal << " fg " << int(c.cell.fg) << " bg " << int(c.cell.bg);
    }
}

// The real viewer through the host loop: keys arrive as Windows key events
// mapped by the key mapping, frames go to the fake through the renderer.
struct Step {
    Step(std::vector<console::WinKeyEvent> k = {}, std::optional<CellRect> w = std::nullopt) : keys(std::move(k)), window(w) {}
    std::vector<console::WinKeyEvent> keys;
    std::optional<CellRect> window;  // the window is resized first
};

class WinViewer final : public console::HostIo {
public:
    WinViewer(int cols, int rows, CellRect window, std::uint16_t normal = 0x07) : con(cols, rows), renderer(normal) {
        con.window = window;
        renderer.set_window(window);
    }

    std::int64_t now_ms() override { return 0; }
    void service() override {}
    void show(console::Screen& screen) override {
        con.calls.clear();
        renderer.render(screen, con);
        frames.push_back(con.calls);
        tops.push_back(top_row);
        models.push_back(screen);
        if (on_frame) on_frame(screen);
    }
    bool read(int timeout_ms, console::Arrival& in) override {
        if (timeout_ms == 0) return true;  // a step comes only while the reader waits
        if (next_ >= script.size()) return false;
        const Step& step = script[next_++];
        if (step.window) {  // what the host does on a resize
            con.window = *step.window;
            renderer.set_window(*step.window);
            renderer.invalidate();
        }
        for (const console::WinKeyEvent& e : step.keys) console::win_key_codes(e, in.codes);
        return true;
    }

    void run() {
        test_support::reset_viewer();
        console::con_attach(&loop);
        viewer_main();
        con.calls.clear();
        renderer.finish(console::con_screen(), con);
        console::con_attach(nullptr);
    }

    FakeConsole con;
    CellRenderer renderer;
    console::KeyDecoder decoder;
    console::InputLoop loop{*this, &decoder};
    std::vector<Step> script;
    std::vector<std::vector<Call>> frames;  // the calls of every frame
    std::vector<int> tops;                  // top_row at every frame
    std::vector<console::Screen> models;    // the model at every frame
    std::function<void(const console::Screen&)> on_frame;

private:
    std::size_t next_ = 0;
};

namespace vk {
const console::WinKeyEvent up{true, 1, 0x26, 72, 0, 0}, down{true, 1, 0x28, 80, 0, 0}, pgup{true, 1, 0x21, 73, 0, 0},
    pgdn{true, 1, 0x22, 81, 0, 0}, home{true, 1, 0x24, 71, 0, 0}, end{true, 1, 0x23, 79, 0, 0},
    x{true, 1, 'X', 45, 'x', 0};
}

// The first and last rows where two models differ, counted from 0 as the
// console counts them in a window at its top-left; {0, -1} if none.
std::pair<int, int> changed_span(const console::Screen& was, const console::Screen& now) {
    int first = 0, last = -1;
    for (int row = 1; row <= ROWS; ++row)
        for (int col = 1; col <= COLS; ++col)
            if (!(was.at(col, row) == now.at(col, row))) {
                if (last < 0) first = row - 1;
                last = row - 1;
                break;
            }
    return {first, last};
}

TEST(CellRender, OneRowMoveIsOneScrollAndOneRowWritten) {
    for (std::uint16_t normal : {0x07, 0x1E}) {
        WinViewer v(COLS + 20, ROWS + 25, window_at(3, 5, COLS + 10, ROWS + 5), normal);
        v.script = {{{vk::down}}, {{vk::down}}, {{vk::up}}};
        v.on_frame = [&](const console::Screen& s) { ASSERT_EQ(frame_mismatch(v.con, v.renderer, s), ""); };
        v.run();
        ASSERT_EQ(v.frames.size(), 4u);
        // The text area (frame rows 2 to 24 at 80x25) moves; the rows it
        // opens take the text's own colours, light gray on black, whatever
        // the start's.
        const CellRect text_area = window_at(3, 5 + TEXT_TOP, COLS, TEXT_AREA_ROWS);
        const ConsoleCell text_blank{' ', 0x07};
        struct Want {
            int count;
            int new_row;  // where the one row is written
        };
        const Want want[] = {{1, 5 + TEXT_BOTTOM}, {1, 5 + TEXT_BOTTOM}, {-1, 5 + TEXT_TOP}};
        int written = 0;
        for (std::size_t i = 1; i <= 3; ++i) {
            const std::vector<Call>& f = v.frames[i];
            // The row opened needs no write when the manual's row coming in
            // is empty (at 80x25 none of these is).
            bool empty = true;
            for (int col = 1; col <= COLS; ++col)
                empty = empty && v.renderer.cell_of(v.models[i].at(col, want[i - 1].new_row - 5 + 1)) == text_blank;
            ASSERT_EQ(f.size(), empty ? 1u : 2u) << "frame " << i << ": " << describe(f);  // the cursor stays parked
            EXPECT_EQ(f[0], (Call{Call::scroll, text_area, want[i - 1].count, text_blank})) << describe(f);
            if (empty) continue;
            ++written;
            EXPECT_EQ(f[1].kind, Call::write);
            EXPECT_EQ(f[1].rect.top, want[i - 1].new_row);
            EXPECT_EQ(f[1].rect.height(), 1);
        }
        EXPECT_GT(written, 0) << "no row came in to write";
    }
}

TEST(CellRender, AScrollTheConsoleRefusesIsMadeUpByWritingTheRows) {
    WinViewer v(COLS, ROWS, window_at(0, 0, COLS, ROWS));
    v.con.refuse_scrolls = true;
    v.script = {{{vk::down}}, {{vk::down, vk::down, vk::down}}, {{vk::up}}};
    v.on_frame = [&](const console::Screen& s) { ASSERT_EQ(frame_mismatch(v.con, v.renderer, s), ""); };
    v.run();
    ASSERT_EQ(v.frames.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        ASSERT_EQ(v.frames[i].size(), 2u) << describe(v.frames[i]);
        EXPECT_EQ(v.frames[i][0].kind, Call::scroll);
        EXPECT_EQ(v.frames[i][1].kind, Call::write);
        EXPECT_EQ(v.frames[i][1].rect.top, TEXT_TOP);
        EXPECT_EQ(v.frames[i][1].rect.bottom, TEXT_BOTTOM);
    }
}

TEST(CellRender, KeysThatChangeNothingCallNothing) {
    const console::WinKeyEvent idle[] = {
        vk::x,
        {true, 1, 0x70, 59, 0, 0},        // F1
        {true, 1, 0x10, 42, 0, 0x10},     // Shift alone
        {false, 1, 0x28, 80, 0, 0},       // a key's release
        {true, 1, 0x25, 75, 0, 0},        // Left
        {true, 1, 'A', 30, 'a', 0x0002},  // Alt+a
    };
    for (bool at_end : {false, true}) {
        SCOPED_TRACE(at_end ? "at the end" : "at the start");
        WinViewer v(COLS, ROWS, window_at(0, 0, COLS, ROWS));
        if (at_end) v.script.push_back({{vk::end}});
        for (const auto& e : idle) v.script.push_back({{e}});
        // Moves against the limit the reader stands at.
        for (const auto& e : at_end ? std::vector{vk::end, vk::pgdn, vk::down} : std::vector{vk::home, vk::pgup, vk::up})
            v.script.push_back({{e}});
        v.run();
        ASSERT_EQ(v.frames.size(), v.script.size() + 1);
        for (std::size_t i = at_end ? 2 : 1; i < v.frames.size(); ++i)
            EXPECT_EQ(v.frames[i], std::vector<Call>{}) << "frame " << i << ": " << describe(v.frames[i]);
        EXPECT_EQ(v.tops.back(), at_end ? LAST_TOP : 1);
    }
}

TEST(CellRender, PageMovesAndJumpsWriteTheTextAreaInOneCall) {
    WinViewer v(COLS, ROWS, window_at(0, 0, COLS, ROWS));
    v.script = {{{vk::pgdn}}, {{vk::end}}, {{vk::pgup}}, {{vk::home}}};
    v.on_frame = [&](const console::Screen& s) { ASSERT_EQ(frame_mismatch(v.con, v.renderer, s), ""); };
    v.run();
    EXPECT_EQ(v.tops, (std::vector<int>{1, 1 + TEXT_AREA_ROWS, LAST_TOP, LAST_TOP - TEXT_AREA_ROWS, 1}));
    ASSERT_EQ(v.frames.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i) {
        ASSERT_EQ(v.frames[i].size(), 1u) << describe(v.frames[i]);
        EXPECT_EQ(v.frames[i][0].kind, Call::write);
        // From the first row that changed to the last: at 80x25 the whole
        // text area, and never a bar.
        const auto [first, last] = changed_span(v.models[i - 1], v.models[i]);
        EXPECT_GE(first, TEXT_TOP);
        EXPECT_LE(last, TEXT_BOTTOM);
        EXPECT_EQ(v.frames[i][0].rect.top, first);
        EXPECT_EQ(v.frames[i][0].rect.bottom, last);
    }
}

// Cells the frame does not cover: blank in the start's colours in the
// window; outside it, what a notice painted is left alone (a resize took
// it out of the window), what earlier frames drew too (old_frames), and
// everything else is as it was before the reader began.
std::string outside_mismatch(FakeConsole& con, const CellRect& frame, const CellRect& window,
                             const std::vector<CellRect>& notices, std::uint16_t normal,
                             const std::vector<CellRect>& old_frames = {}) {
    for (int row = 0; row < con.rows(); ++row)
        for (int col = 0; col < con.cols(); ++col) {
            if (frame.contains(col, row)) continue;
            bool drawn = false;
            for (const CellRect& n : notices) drawn = drawn || n.contains(col, row);
            for (const CellRect& n : old_frames) drawn = drawn || n.contains(col, row);
            if (drawn && !window.contains(col, row)) continue;
            const ConsoleCell want = window.contains(col, row) ? ConsoleCell{' ', normal} : FakeConsole::original(col, row);
            if (!(con.cell(col, row) == want)) return "cell (" + std::to_string(col) + "," + std::to_string(row) + ")";
        }
    return {};
}

TEST(CellRender, AResizeRedrawsTheWholeFrameAtTheNewTopLeft) {
    WinViewer v(COLS + 120, ROWS + 75, window_at(0, 0, COLS, ROWS));
    v.script = {{{vk::pgdn}},
                {{}, window_at(7, 30, COLS + 40, ROWS + 15)},
                {{vk::down}, window_at(7, 31, COLS + 40, ROWS + 15)}};
    v.on_frame = [&](const console::Screen& s) { ASSERT_EQ(frame_mismatch(v.con, v.renderer, s), ""); };
    v.run();
    ASSERT_EQ(v.frames.size(), 4u);
    // Drawn whole, each time with the new window's cells around it blanked.
    for (const auto& [frame, top] : {std::pair{2u, 30}, {3u, 31}}) {
        const int parked = top + KEY_HELP_ROW - 1;
        EXPECT_EQ(v.frames[frame], (std::vector<Call>{{Call::write, window_at(7 + COLS, top, 40, ROWS + 15)},
                                                      {Call::write, window_at(7, top + ROWS, COLS, 15)},
                                                      {Call::write, window_at(7, top, COLS, ROWS)},
                                                      {Call::cursor, {7, parked, 7, parked}}}))
            << describe(v.frames[frame]);
    }
    EXPECT_EQ(outside_mismatch(v.con, v.renderer.frame(), v.renderer.window(), {}, 0x07,
                               {window_at(0, 0, COLS, ROWS), window_at(7, 30, COLS + 40, ROWS + 15)}),
              "");
}

TEST(CellRender, TooSmallAWindowShowsTheNoticeAndTheFrameComesBackWhole) {
    struct Case {
        CellRect small;  // the notice's window
        CellRect large;  // then large enough again
    };
    const Case cases[] = {
        {window_at(0, 0, COLS - 1, ROWS), window_at(0, 0, COLS, ROWS)},
        {window_at(0, 0, COLS, ROWS - 1), window_at(0, 0, COLS, ROWS)},
        {window_at(2, 1, COLS + 50, 10), window_at(2, 1, COLS + 50, ROWS + 5)},  // the notice reaches past the frame's width
        {window_at(5, 5, 20, 3), window_at(0, 0, COLS + 20, ROWS + 15)},        // cut to the width
        {window_at(0, 0, 60, 1), window_at(9, 2, COLS, ROWS)},                  // only the first line fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe({{Call::write, c.small}}));
        WinViewer v(COLS + 60, ROWS + 20, c.large);
        v.script = {{{vk::pgdn}}, {{}, c.small}, {{vk::down}}, {{vk::down}}, {{}, c.large}};
        v.on_frame = [&](const console::Screen& s) {
            const std::size_t i = v.frames.size() - 1;
            if (i == 2) {
                EXPECT_EQ(notice_mismatch(v.con, c.small, 0x07), "");
            }
            if (i == 5) {
                EXPECT_EQ(frame_mismatch(v.con, v.renderer, s), "");
                EXPECT_EQ(test_support::frame_differences(s, 3 + TEXT_AREA_ROWS), "");
                EXPECT_EQ(outside_mismatch(v.con, v.renderer.frame(), c.large, {c.small}, 0x07), "");
            }
        };
        v.run();
        ASSERT_EQ(v.frames.size(), 6u);
        // The notice is one write of the whole window; keys still move the
        // text but call nothing while it is up.
        ASSERT_GE(v.frames[2].size(), 1u);
        EXPECT_EQ(v.frames[2][0], (Call{Call::write, c.small})) << describe(v.frames[2]);
        EXPECT_EQ(v.frames[3], std::vector<Call>{});
        EXPECT_EQ(v.frames[4], std::vector<Call>{});
        EXPECT_EQ(v.tops[4], 3 + TEXT_AREA_ROWS);  // a page and two rows on
        ASSERT_GE(v.frames[5].size(), 1u);
    }
}

TEST(CellRender, LeavingShowsTheFinalClearOrBlanksTheNotice) {
    // Esc: the model's last clear, light gray on black, the cursor home.
    WinViewer v(COLS + 20, ROWS + 5, window_at(4, 2, COLS + 10, ROWS + 2), 0x1E);
    v.script = {{{vk::pgdn}}};
    v.run();
    console::Screen& s = console::con_screen();
    EXPECT_EQ(s.at(40, 12), (console::Cell{' ', 7, 0}));
    EXPECT_EQ(frame_mismatch(v.con, v.renderer, s), "");
    EXPECT_EQ(v.con.cursor_col, 4);
    EXPECT_EQ(v.con.cursor_row, 2);
    EXPECT_EQ(outside_mismatch(v.con, v.renderer.frame(), v.renderer.window(), {}, 0x1E), "");

    // On a window too small the notice goes, in the start's colours.
    WinViewer small(COLS + 20, ROWS + 5, window_at(0, 0, COLS, ROWS), 0x1E);
    small.script = {{{vk::pgdn}}, {{}, window_at(3, 4, COLS - 10, ROWS - 5)}};
    small.run();
    for (int row = 4; row < 4 + ROWS - 5; ++row)
        for (int col = 3; col < 3 + COLS - 10; ++col) ASSERT_EQ(small.con.cell(col, row), (ConsoleCell{' ', 0x1E})) << col << "," << row;
    EXPECT_EQ(small.con.cursor_col, 3);
    EXPECT_EQ(small.con.cursor_row, 4);
}

TEST(CellRender, RandomWalksKeepTheConsoleEqualToTheModel) {
    // Keys as Windows sends them (repeats, held keys arriving together,
    // releases, ignored keys) and resizes, some too small; after every
    // frame the console must show the model and nothing else may change.
    const console::WinKeyEvent keys[] = {vk::up, vk::down, vk::pgup, vk::pgdn, vk::home, vk::end, vk::x,
                                         {false, 1, 0x26, 72, 0, 0}, {true, 1, 0x11, 29, 0, 0x0008}};
    const CellRect windows[] = {window_at(0, 0, COLS, ROWS),          window_at(10, 20, COLS, ROWS),
                               window_at(0, 5, COLS + 40, ROWS + 15), window_at(30, 0, COLS + 10, ROWS + 1),
                               window_at(0, 0, COLS - 1, ROWS),       window_at(12, 3, COLS + 20, 12),
                               window_at(50, 50, COLS, ROWS)};
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        WinViewer v(COLS + 80, ROWS + 65, windows[0], seed == 2 ? 0x1E : 0x07);
        v.con.refuse_scrolls = seed == 3;
        std::vector<CellRect> notices;  // windows a notice was shown in, since the frame was last up
        CellRect window = windows[0];
        for (int i = 0; i < 600; ++i) {
            Step step;
            if (rng() % 25 == 0) {
                window = windows[rng() % std::size(windows)];
                step.window = window;
            }
            const int pick = static_cast<int>(rng() % 10);
            if (pick < 6) {
                console::WinKeyEvent e = pick < 3 ? vk::down : vk::up;
                e.repeat_count = static_cast<std::uint16_t>(1 + rng() % (rng() % 4 == 0 ? 30 : 2));
                step.keys.assign(1 + rng() % 2, e);
            } else {
                step.keys.push_back(keys[rng() % std::size(keys)]);
            }
            v.script.push_back(step);
        }
        const std::uint16_t normal = seed == 2 ? 0x1E : 0x07;
        v.on_frame = [&](const console::Screen& s) {
            if (v.renderer.too_small()) {
                if (std::find(notices.begin(), notices.end(), v.renderer.window()) == notices.end())
                    notices.push_back(v.renderer.window());
                ASSERT_EQ(notice_mismatch(v.con, v.renderer.window(), normal), "");
                return;
            }
            ASSERT_EQ(frame_mismatch(v.con, v.renderer, s), "") << "frame " << v.frames.size();
            ASSERT_EQ(test_support::frame_differences(s, top_row), "");
            // Old frames stay where they were drawn, as on a console that
            // scrolled: only cells never drawn by any frame are checked.
        };
        v.run();
        EXPECT_EQ(v.frames.size(), v.script.size() + 1);
    }
}

TEST(CellRender, OnlyTheWindowsShownAreEverWritten) {
    // One window, notices on windows inside the same buffer, then the
    // first window again: everything outside those windows keeps its
    // cells, and the window's cells outside the frame are blank.
    const CellRect window = window_at(20, 10, COLS + 20, ROWS + 15), narrow = window_at(20, 10, 60, ROWS + 15),
                   short_one = window_at(20, 10, COLS + 50, 12);
    WinViewer v(COLS + 70, ROWS + 35, window);
    v.script = {{{vk::pgdn}}, {{}, narrow}, {{vk::down}}, {{}, short_one}, {{vk::end}}, {{}, window}, {{vk::up}}, {{vk::home}}};
    v.on_frame = [&](const console::Screen& s) {
        if (!v.renderer.too_small()) {
            ASSERT_EQ(frame_mismatch(v.con, v.renderer, s), "");
        }
    };
    v.run();
    EXPECT_EQ(outside_mismatch(v.con, v.renderer.frame(), v.renderer.window(), {narrow, short_one}, 0x07), "");
}

}  // namespace
