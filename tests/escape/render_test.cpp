// The renderer against three emulators with different fill rules,
// libvterm, pyte and xterm.js: after every frame of random console
// operations, and of the reader's own walks, each must show exactly the
// model, on windows of the frame's size and larger, through resizes and
// the too-small notice.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/escape/render.h"
#include "console/notice.h"
#include "console/screen.h"
#include "tests/support/pyte_screen.h"
#include "tests/support/scripted_host.h"
#include "tests/support/vterm_screen.h"
#include "tests/support/xterm_screen.h"
#include "viewer/viewer.h"

using console::Renderer;
using console::Screen;
using test_support::PyteScreen;
using test_support::VtermScreen;
using test_support::XtermScreen;

namespace {

constexpr int W = console::SCREEN_COLS, H = console::SCREEN_ROWS;
const std::string CUP_LAST_ROW = "\x1b[" + std::to_string(H) + "H";

// One random console operation, weighted toward what the reader does.
void random_op(Screen& s, std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    auto text = [&](int n, bool printable) {
        std::string t;
        for (int i = 0; i < n; ++i) {
            int kind = printable ? 3 : pick(0, 40);
            t += kind == 0 ? '\n' : kind == 1 ? static_cast<char>(pick(1, 31)) : kind == 2 ? static_cast<char>(pick(127, 255)) : static_cast<char>(pick(32, 126));
        }
        return t;
    };
    switch (pick(0, 12)) {
        case 0: {
            int l = pick(1, W), t = pick(1, H);
            s.window(l, t, pick(l, W), pick(t, H));
            break;
        }
        case 1: s.window(1, 1, W, pick(H - 5, H)); break;
        case 2: s.go_to(pick(1, W + 2), pick(1, H + 1)); break;
        case 3: if (pick(0, 5) == 0) s.clear(); break;
        case 4: s.clear_eol(); break;
        case 5:
        case 6: s.write(text(pick(0, 70), false).c_str()); break;
        case 7: s.insert_row(); break;
        case 8: s.delete_row(); break;
        case 9: s.set_fg(pick(0, 3) == 0 ? pick(0, 15) : pick(0, 1) * 7); break;
        case 10: s.set_bg(pick(0, 3) == 0 ? pick(0, 7) : pick(0, 1) * 7); break;
        case 11: if (pick(0, 20) == 0) s.set_mode(); break;
        case 12: {  // the reader's one-row move: the text rows shift, a new row is written from column 4
            const bool down = pick(0, 1);
            s.window(1, 1, W, H - 1);
            s.go_to(1, 2);
            down ? s.delete_row() : s.insert_row();
            s.window(1, 1, W, H);
            s.go_to(4, down ? H - 1 : 2);
            s.clear_eol();
            s.write(text(pick(0, W - 3), true).c_str());
            break;
        }
    }
}

// Empty when every emulator shows the model; otherwise the first difference.
std::string in_all(const VtermScreen& term, const PyteScreen& pyte, const XtermScreen& xterm, const Screen& model) {
    if (std::string why = test_support::differences(term, model); !why.empty()) return "libvterm: " + why;
    if (std::string why = test_support::differences(pyte, model); !why.empty()) return "pyte: " + why;
    if (std::string why = test_support::differences(xterm, model); !why.empty()) return "xterm.js: " + why;
    return "";
}

struct Rig {
    Screen model;
    Renderer renderer;
    VtermScreen term;
    PyteScreen pyte;
    XtermScreen xterm;
    std::string last;

    Rig(int cols, int rows) : term(cols, rows), pyte(cols, rows), xterm(cols, rows) { renderer.set_size(cols, rows); }
    void frame() {
        last.clear();
        renderer.render(model, last);
        term.feed(last);
        pyte.feed(last);
        xterm.feed(last);
    }
    void resize(int cols, int rows) {
        term.resize(cols, rows);
        pyte.resize(cols, rows);
        xterm.resize(cols, rows);
        renderer.set_size(cols, rows);
    }
    std::string differences() const { return in_all(term, pyte, xterm, model); }
    // Empty when libvterm shows the too-small notice for its size, alone.
    std::string notice_difference() const {
        const std::vector<std::string> want = console::too_small_notice_rows(term.cols(), term.rows());
        for (int r = 1; r <= term.rows(); ++r)
            if (term.row_text(r) != want[static_cast<std::size_t>(r - 1)])
                return "row " + std::to_string(r) + ": \"" + term.row_text(r) + "\"";
        return "";
    }
};

}  // namespace

// Window sizes: the frame's own and larger, one test each so they run side
// by side.
class OnWindow : public testing::TestWithParam<std::pair<int, int>> {};

std::string window_name(const testing::TestParamInfo<std::pair<int, int>>& info) {
    return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
}

TEST_P(OnWindow, RandomOperationsShowExactlyTheModel) {
    auto [cols, rows] = GetParam();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Rig rig(cols, rows);
        for (int f = 0; f < 150; ++f) {
            int ops = 1 + static_cast<int>(rng() % (rng() % 5 == 0 ? 60 : 4));
            for (int i = 0; i < ops; ++i) random_op(rig.model, rng);
            rig.frame();
            ASSERT_EQ(rig.differences(), "") << "frame " << f;
        }
    }
}

// The reader itself walking the manual, mostly in runs of one-row moves
// both ways, with page moves and jumps between them.
TEST_P(OnWindow, ReaderWalksShowExactlyTheModel) {
    namespace key = test_support::key;
    auto [cols, rows] = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        test_support::ScriptedHost backend(cols, rows);
        const test_support::Burst* others[] = {&key::pgdn, &key::pgup, &key::home, &key::end};
        for (int run = 0; run < 40; ++run) {
            if (rng() % 5 == 0) {
                backend.add(*others[rng() % 4]);
            } else {
                backend.add_times(rng() % 3 == 0 ? key::up : key::down, 1 + static_cast<int>(rng() % 40));
            }
        }
        PyteScreen pyte(cols, rows);
        XtermScreen xterm(cols, rows);
        std::string first;  // the first difference, in any emulator
        int frame = 0;
        backend.on_wait = [&](const Screen& s) {
            pyte.feed(backend.frames.back());
            xterm.feed(backend.frames.back());
            if (std::string why = in_all(backend.term, pyte, xterm, s); first.empty() && !why.empty())
                first = "frame " + std::to_string(frame) + ", " + why;
            ++frame;
        };
        test_support::run_viewer_with(backend);
        EXPECT_EQ(first, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Renderer, OnWindow,
                         testing::Values(std::pair{W, H}, std::pair{W + 1, H}, std::pair{W, H + 1}, std::pair{W + 20, H + 5},
                                         std::pair{200, 60}),
                         window_name);

TEST(Renderer, AnUnchangedModelCostsNothing) {
    Rig rig(W, H);
    rig.model.set_bg(7);
    rig.model.write("hello");
    rig.frame();
    EXPECT_FALSE(rig.last.empty());
    rig.frame();
    EXPECT_EQ(rig.last, "");
    rig.model.go_to(1, H);
    rig.frame();
    EXPECT_EQ(rig.last, CUP_LAST_ROW);
}

TEST(Renderer, ControlBytesInTheModelNeverReachTheWire) {
    Rig rig(W, H);
    std::string nasty;
    for (int c = 1; c < 256; ++c)
        if (c != '\n') nasty += static_cast<char>(c);
    rig.model.go_to(1, 5);
    rig.model.write("\x1b[2J\x1b]0;title\x07\x9b" "31m");
    rig.model.write(nasty.c_str());
    rig.frame();
    // Whatever the model holds, every byte outside the renderer's own
    // sequences is printable: strip the sequences and look at the rest.
    std::string plain;
    for (std::size_t i = 0; i < rig.last.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(rig.last[i]);
        if (c == 0x1b) {
            ASSERT_LT(i + 1, rig.last.size());
            ASSERT_EQ(rig.last[i + 1], '[') << "only CSI sequences are sent";
            i += 2;
            while (i < rig.last.size() && !(rig.last[i] >= 0x40 && rig.last[i] <= 0x7e)) ++i;
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        ASSERT_TRUE(c >= 32 && c < 127) << "byte " << int(c) << " at " << i;
        plain += static_cast<char>(c);
    }
    EXPECT_NE(plain.find("?[2J?]0;title??31m"), std::string::npos) << plain;
    EXPECT_EQ(rig.differences(), "");
}

TEST(Renderer, ResizesRedrawWholeAndSmallWindowsGetANotice) {
    Rig rig(W, H);
    rig.model.set_bg(7);
    rig.model.set_fg(0);
    rig.model.write("title");
    rig.model.go_to(1, H);
    rig.model.write("bar");
    rig.frame();

    rig.resize(60, 20);
    rig.frame();
    // The wording, once; the screens below take it from the notice itself.
    const auto lines = console::too_small_notice(60, 20);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "The manual needs a window of at least " + std::to_string(W) + "x" + std::to_string(H) + ".");
    EXPECT_EQ(lines[1].text, "This window is 60x20.");
    EXPECT_EQ(lines[0].row, 10);
    EXPECT_EQ(lines[1].row, 11);
    EXPECT_EQ(lines[1].col, 1 + (60 - 21) / 2);
    EXPECT_EQ(rig.notice_difference(), "");
    rig.model.go_to(10, 10);
    rig.model.write("more");
    rig.frame();
    EXPECT_EQ(rig.last, "") << "the notice stays while the window is small";

    rig.resize(30, 5);  // narrower than the notice: cut, not wrapped
    rig.frame();
    EXPECT_EQ(rig.term.row_text(2), "The manual needs a window of a");
    EXPECT_EQ(rig.notice_difference(), "");

    rig.renderer.set_size(0, 0);  // unknown, as on a serial line: taken as the frame's size
    EXPECT_EQ(rig.renderer.cols(), W);
    EXPECT_EQ(rig.renderer.rows(), H);
    EXPECT_FALSE(rig.renderer.too_small());

    for (auto [cols, rows] : {std::pair{W, H}, {120, 40}, {W, H}}) {
        rig.resize(cols, rows);
        rig.frame();
        EXPECT_EQ(rig.differences(), "") << cols << "x" << rows;
    }
    EXPECT_EQ(rig.term.row_text(1).substr(0, 5), "title");
}

TEST(Renderer, RestoreHandsBackModesAndPlacesTheCursor) {
    Rig rig(W, H);
    rig.model.set_bg(7);
    rig.model.write("x");
    rig.frame();
    std::string out;
    rig.renderer.restore(out, 1, 1);
    EXPECT_EQ(out, "\x1b[m\x1b[r\x1b[?7h");
    out.clear();
    rig.renderer.restore(out, 1, 0);  // below the frame: a new line at the bottom
    EXPECT_EQ(out, "\x1b[m\x1b[r\x1b[?7h" + CUP_LAST_ROW + "\r\n");
    // After a restore nothing about the terminal is assumed.
    rig.frame();
    EXPECT_EQ(rig.last.substr(0, 8), "\x1b[m\x1b[?7l");
}
