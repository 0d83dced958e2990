// The reader in tmux, a real terminal emulator with its own idea of every
// sequence (scroll margins, erase colours, cursor limits): after each burst
// of keys the pane must show a fresh repaint of the manual at the expected
// row, in the right colours, with the cursor parked on the key-help bar.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/doc_rows.h"
#include "tests/support/manual_rows.h"
#include "viewer/viewer.h"

namespace {

struct PaneCell {
    char ch = ' ';
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool known = false;     // tmux leaves out a line's trailing blanks
};
using Pane = std::vector<std::vector<PaneCell>>;

class Tmux {
public:
    Tmux() : socket_("qdoc-test-" + std::to_string(getpid())) {
        run("new-session -d -x " + std::to_string(SCREEN_WIDTH) + " -y " + std::to_string(SCREEN_HEIGHT) + " '" + std::string(QDOC_PROGRAM) + "'");
    }
    ~Tmux() { run("kill-server 2>/dev/null"); }

    std::string run(const std::string& args) const {
        std::string cmd = "env -u TMUX tmux -L " + socket_ + " -f /dev/null " + args;
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            std::array<char, 4096> buf;
            while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
            pclose(p);
        }
        return out;
    }
    void keys(const std::string& names) const { run("send-keys -t 0 " + names); }
    bool alive() const { return run("has-session -t 0 2>/dev/null && echo yes") == "yes\n"; }

    // The pane's cells, from capture-pane's text with its colour sequences.
    Pane capture() const {
        Pane pane;
        std::string text = run("capture-pane -p -e -t 0");
        std::vector<PaneCell> row;
        int fg = -1, bg = -1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\n') {
                row.resize(SCREEN_WIDTH);
                pane.push_back(row);
                row.clear();
            } else if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
                std::size_t end = text.find('m', i);
                std::string params = text.substr(i + 2, end - i - 2);
                i = end;
                std::size_t p = 0;
                do {
                    int v = std::atoi(params.c_str() + p);
                    if (v == 0) fg = bg = -1;
                    else if (v >= 30 && v <= 37) fg = v - 30;
                    else if (v >= 90 && v <= 97) fg = v - 90 + 8;  // the bright foregrounds
                    else if (v == 39) fg = -1;
                    else if (v >= 40 && v <= 47) bg = v - 40;
                    else if (v == 49) bg = -1;
                    p = params.find(';', p);
                } while (p != std::string::npos && ++p);
            } else {
                row.push_back(PaneCell{c, fg, bg, true});
            }
        }
        return pane;
    }
    std::string cursor() const { return run("display -p -t 0 '#{cursor_x},#{cursor_y}'"); }

private:
    std::string socket_;
};

// Empty when the pane shows the frame at top_row `top`, else what differs.
std::string mismatch(const Tmux& tmux, int top) {
    const Pane pane = tmux.capture();
    if (pane.size() < SCREEN_HEIGHT) return "pane has " + std::to_string(pane.size()) + " rows";
    const auto& rows = test_support::manual_rows();
    for (int r = 1; r <= SCREEN_HEIGHT; ++r) {
        std::string want = r == TITLE_ROW ? TITLE_TEXT
                           : r == KEY_HELP_ROW ? KEY_HELP_TEXT
                                               : std::string(TEXT_COLUMN - 1, ' ') + rows[top + r - FIRST_TEXT_ROW];
        want.resize(SCREEN_WIDTH, ' ');
        std::string got;
        for (const PaneCell& c : pane[r - 1]) got += c.ch;
        if (got != want) return "row " + std::to_string(r) + ": [" + got + "] want [" + want + "]";
        for (int c = 1; c <= SCREEN_WIDTH; ++c) {
            const PaneCell& cell = pane[r - 1][c - 1];
            if (!cell.known) continue;
            const bool bar = r == TITLE_ROW || r == KEY_HELP_ROW;
            // tmux reports no foreground for a blank: it cannot be seen.
            const int fg = cell.ch == ' ' ? (bar ? BAR_FG : TEXT_FG) : cell.fg;
            bool ok = bar ? (c == SCREEN_WIDTH ? cell.bg == -1 : fg == BAR_FG && cell.bg == BAR_BG)
                          : (c < TEXT_COLUMN || (fg == TEXT_FG && cell.bg == TEXT_BG));
            if (!ok) return "colours at (" + std::to_string(c) + "," + std::to_string(r) + ")";
        }
    }
    if (tmux.cursor() != "0," + std::to_string(KEY_HELP_ROW - 1) + "\n") return "cursor at " + tmux.cursor();
    return {};
}

// Waits for the pane to show the frame at `top`; the last mismatch if it
// never does.
std::string settles_at(const Tmux& tmux, int top) {
    std::string why;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
         std::chrono::steady_clock::now() < until;) {
        why = mismatch(tmux, top);
        if (why.empty()) return why;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return why;
}

}  // namespace

TEST(Tmux, RandomWalksShowAFreshRepaintAndEscLeaves) {
    Tmux tmux;
    ASSERT_EQ(settles_at(tmux, 1), "");
    struct Key {
        const char* name;
        int move;  // rows; 0 for Home, 9999 for End
    };
    const Key keys[] = {{"Down", 1}, {"Up", -1}, {"NPage", TEXT_AREA_ROWS}, {"PPage", -TEXT_AREA_ROWS}, {"Home", 0}, {"End", 9999}};
    std::mt19937 rng(4242);
    int top = 1;
    for (int burst = 0; burst < 40; ++burst) {
        std::string names;
        // Mostly one-row moves, so that scrolls are replayed against
        // tmux's margins; now and then a page or a jump.
        int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            const Key& k = keys[rng() % 10 < 8 ? rng() % 2 : 2 + rng() % 4];
            names += std::string(k.name) + " ";
            top = k.move == 0 ? 1 : k.move == 9999 ? LAST_TOP : std::clamp(top + k.move, 1, int{LAST_TOP});
        }
        tmux.keys(names);
        ASSERT_EQ(settles_at(tmux, top), "") << "after burst " << burst << ": " << names;
    }
    tmux.keys("Escape");
    for (int i = 0; i < 500 && tmux.alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(tmux.alive()) << "Esc did not end the reader";
}
