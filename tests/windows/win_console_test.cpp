// How the Windows host takes the console over: the input mode it runs with
// (QuickEdit off where the console reports it), which handle it draws on
// (CONOUT$ when standard output is a console it cannot read), and when it
// brings a window the user scrolled back to the frame: before every frame,
// the last one, Ctrl-L's and a resize's too.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "console/con.h"
#include "console/host.h"
#include "console/windows/console_screen.h"
#include "console/windows/win_console.h"

using namespace console;
using namespace console::win_mode;

namespace {

TEST(WinConsole, TheReadersInputModeFromTheOneFound) {
    struct Case {
        std::uint32_t found;
        std::uint32_t want;
        const char* what;
    };
    const Case cases[] = {
        // What a Windows 10 or 11 console reports by default: line editing,
        // echo, processed input, mouse, insert, QuickEdit, extended flags,
        // auto position.
        {0x1F7, 0x1A9, "the default console: QuickEdit off, insert mode and auto position kept"},
        {0x1B7, 0x1A9, "QuickEdit already off stays off"},
        {0x3F7, 0x1A9, "VT input off: keys come as key events"},
        {0x0C0, 0x089, "QuickEdit alone on: off, with extended flags to say so"},
        // Without extended flags the console says nothing of QuickEdit, and
        // a mode set without them leaves it as it is: so does the reader.
        {0x007, 0x009, "no extended flags: none added"},
        {0x047, 0x049, "no extended flags: bit 0x40 is left as found"},
        {0x000, 0x009, "nothing on: window events and processed input"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader_input_mode(c.found), c.want) << c.what << ": found 0x" << std::hex << c.found;
    }
    // Whatever was found, the reader's mode edits no line, echoes nothing,
    // takes no mouse and no VT input, sees resizes, and lets Ctrl-C through
    // to the handler.
    for (std::uint32_t found = 0; found < 0x400; ++found) {
        const std::uint32_t mode = reader_input_mode(found);
        ASSERT_EQ(mode & (LINE_INPUT | ECHO_INPUT | MOUSE_INPUT | VIRTUAL_TERMINAL_INPUT), 0u) << found;
        ASSERT_EQ(mode & (WINDOW_INPUT | PROCESSED_INPUT), WINDOW_INPUT | PROCESSED_INPUT) << found;
        ASSERT_EQ(mode & EXTENDED_FLAGS, found & EXTENDED_FLAGS) << found;
        if (found & EXTENDED_FLAGS) {
            ASSERT_EQ(mode & QUICK_EDIT_MODE, 0u) << found;
        }
    }
}

// Handles as the probe sees them, by number: what each is, and what
// opening CONOUT$ gives.
class FakeProbe final : public OutputProbe {
public:
    enum Kind { buffer, write_only_console, pipe };
    std::vector<Kind> kinds;       // handle n is kinds[n - 1]
    bool conout_opens = true;      // opening CONOUT$ gives a new handle
    Kind conout_kind = buffer;     // and what it is
    std::vector<std::string> calls;
    std::set<void*> open;          // handles opened and not closed

    bool readable_buffer(void* h) override {
        calls.push_back("readable " + name(h));
        return kind(h) == buffer;
    }
    bool console_output(void* h) override {
        calls.push_back("console " + name(h));
        return kind(h) != pipe;
    }
    void* open_console_output() override {
        calls.push_back("open CONOUT$");
        if (!conout_opens) return nullptr;
        kinds.push_back(conout_kind);
        void* h = handle(kinds.size());
        open.insert(h);
        return h;
    }
    void close(void* h) override {
        calls.push_back("close " + name(h));
        EXPECT_EQ(open.erase(h), 1u) << "closed a handle it did not open";
    }

    static void* handle(std::size_t n) { return reinterpret_cast<void*>(n); }

private:
    static std::string name(void* h) { return std::to_string(reinterpret_cast<std::uintptr_t>(h)); }
    Kind kind(void* h) const { return kinds.at(reinterpret_cast<std::uintptr_t>(h) - 1); }
};

TEST(WinConsole, OutputFallsBackToConoutBeforeEscapeSequences) {
    struct Case {
        FakeProbe::Kind standard;
        bool conout_opens;
        FakeProbe::Kind conout_kind;
        std::size_t handle;  // the one chosen: 1 is standard output, 2 CONOUT$
        bool cells;
        std::vector<std::string> calls;
        const char* what;
    };
    const Case cases[] = {
        {FakeProbe::buffer, true, FakeProbe::buffer, 1, true, {"readable 1"}, "a console buffer: drawn on as it is"},
        {FakeProbe::write_only_console, true, FakeProbe::buffer, 2, true,
         {"readable 1", "console 1", "open CONOUT$", "readable 2"}, "opened write-only: CONOUT$"},
        {FakeProbe::write_only_console, false, FakeProbe::buffer, 1, false,
         {"readable 1", "console 1", "open CONOUT$"}, "no CONOUT$ to be had: escape sequences"},
        {FakeProbe::write_only_console, true, FakeProbe::write_only_console, 1, false,
         {"readable 1", "console 1", "open CONOUT$", "readable 2", "close 2"},
         "CONOUT$ unreadable too: closed again, escape sequences"},
        {FakeProbe::pipe, true, FakeProbe::buffer, 1, false, {"readable 1", "console 1"},
         "a pipe or a file: its bytes, and the console is never opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProbe probe;
        probe.kinds = {c.standard};
        probe.conout_opens = c.conout_opens;
        probe.conout_kind = c.conout_kind;
        const OutputChoice got = choose_output(FakeProbe::handle(1), probe);
        EXPECT_EQ(got.handle, FakeProbe::handle(c.handle));
        EXPECT_EQ(got.cells, c.cells);
        EXPECT_EQ(got.opened, c.handle == 2);
        EXPECT_EQ(probe.calls, c.calls);
        // What was opened is either chosen (the host closes it at the end)
        // or closed already.
        EXPECT_EQ(probe.open.size(), got.opened ? 1u : 0u);
    }
}

CellRect window_at(int left, int top, int cols, int rows) { return {left, top, left + cols - 1, top + rows - 1}; }

TEST(WinConsole, AWindowScrolledAwayIsBroughtBackToTheFrame) {
    const CellRect frame_window = window_at(0, 270, 120, 30);
    struct Case {
        CellRect shown;
        bool back;
        const char* what;
    };
    const Case cases[] = {
        {window_at(0, 270, 120, 30), false, "where the frame is: nothing to do"},
        {window_at(0, 200, 120, 30), true, "scrolled back through the buffer"},
        {window_at(0, 271, 120, 30), true, "one row down"},
        {window_at(15, 270, 120, 30), true, "scrolled sideways"},
        {window_at(0, 270, 100, 30), false, "a new width: a resize, the frame moves instead"},
        {window_at(0, 200, 120, 40), false, "a new height elsewhere: a resize too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto back = window_back(c.shown, frame_window);
        ASSERT_EQ(back.has_value(), c.back);
        if (back) {
            EXPECT_EQ(*back, frame_window);
        }
    }
}

// A console whose visible window the user can scroll through a buffer
// taller than it; each frame's writes note the window they were made in.
class ScrolledConsole final : public CellConsole, public ConsoleWindow {
public:
    CellRect window = window_at(0, 270, 120, 30);
    bool refuses = false;                  // SetConsoleWindowInfo fails
    std::vector<CellRect> shown_at_write;  // the visible window at each write

    void write(const CellRect&, const ConsoleCell*) override { shown_at_write.push_back(window); }
    bool scroll(const CellRect&, int, ConsoleCell) override { return true; }
    void set_cursor(int, int) override {}
    std::optional<CellRect> visible() override { return window; }
    bool show(const CellRect& w) override {
        if (refuses) return false;
        window = w;
        return true;
    }
};

// The user scrolls up through the buffer, and then a frame comes: on
// every path the window goes back to the frame first, so the rows the user
// scrolled to are never written on.
TEST(WinConsole, EveryFrameTheLastTooIsDrawnWithTheWindowBackOnIt) {
    enum Path { frame, last_frame, ctrl_l, size_event };
    struct Case {
        Path path;
        bool refuses;  // the console will not show the frame's window again
        const char* what;
    };
    const Case cases[] = {
        {frame, false, "a frame while the reader runs"},
        {last_frame, false, "the last, blank frame after Esc"},
        {ctrl_l, false, "Ctrl-L, which draws the frame whole"},
        {size_event, false, "a buffer-size event that left the window's size as it was"},
        {ctrl_l, true, "Ctrl-L where the frame's window cannot come back: drawn where the user is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrolledConsole con;
        const CellRect frame_window = con.window, scrolled = window_at(0, 200, 120, 30);
        ConsoleScreen screen(con, con, 0x07);
        screen.start();
        Screen& model = console::con_screen();
        model = Screen();
        con_write("first frame");
        screen.show(model);
        con.window = scrolled;
        con.refuses = c.refuses;
        con.shown_at_write.clear();
        if (c.path == ctrl_l || c.path == size_event) screen.resized();  // the host's Ctrl-L and resize path
        else con_clear();
        if (c.path == last_frame) screen.finish(model);
        else screen.show(model);
        ASSERT_FALSE(con.shown_at_write.empty()) << "the frame changed or is drawn whole, so something is written";
        const CellRect want = c.refuses ? scrolled : frame_window;
        for (const CellRect& w : con.shown_at_write) EXPECT_EQ(w, want);
        EXPECT_EQ(con.window, want);
        EXPECT_EQ(screen.cells().window(), want);
    }
}

// The frame starts in the window shown, wherever it lies in the buffer and
// whatever its size, the frame's own included: nothing is scrolled.
TEST(WinConsole, TheFrameStartsInTheWindowShown) {
    const CellRect windows[] = {window_at(0, 275, 80, 25), window_at(0, 270, 120, 30), window_at(0, 0, 80, 25)};
    for (const CellRect& shown : windows) {
        SCOPED_TRACE(shown.top);
        ScrolledConsole con;
        con.window = shown;
        ConsoleScreen screen(con, con, 0x07);
        screen.start();
        Screen& model = console::con_screen();
        model = Screen();
        screen.show(model);
        EXPECT_EQ(con.window, shown);
        EXPECT_EQ(screen.cells().window(), shown);
        ASSERT_FALSE(con.shown_at_write.empty());
    }
}

// A new size is a resize, not a scroll: the frame moves to the window.
TEST(WinConsole, ANewWindowSizeMovesTheFrame) {
    ScrolledConsole con;
    ConsoleScreen screen(con, con, 0x07);
    screen.start();
    Screen& model = console::con_screen();
    model = Screen();
    screen.show(model);
    con.window = window_at(0, 150, 100, 40);
    con.shown_at_write.clear();
    screen.resized();
    screen.show(model);
    EXPECT_EQ(screen.cells().window(), con.window);
    ASSERT_FALSE(con.shown_at_write.empty());
    for (const CellRect& w : con.shown_at_write) EXPECT_EQ(w, window_at(0, 150, 100, 40));
}

}  // namespace
