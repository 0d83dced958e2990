// The frames the page must show for a key script, from the shared viewer
// and screen model as every host has them: one JSON line per frame, the
// start, then one after each burst of codes, then the screen left at the
// end. A burst arrives whole while the reader waits, as a page's keys do
// when they come in one task.
// Usage: web_model_frames SCRIPT-FILE (a burst a line, its codes decimal)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cells/attribute.h"
#include "console/host.h"
#include "console/input_loop.h"
#include "tests/support/scripted_codes.h"
#include "viewer/viewer.h"

namespace {

constexpr std::uint8_t NORMAL = 0x07;  // the page's own colours

// {"text":[rows],"fg":[rows of hex digits],"bg":[...],"cursor":[col,row]}
void print_frame(const console::Screen& s) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text, fg, bg;
    for (int r = 1; r <= console::SCREEN_ROWS; ++r) {
        const char* sep = r == 1 ? "" : ",";
        text += sep, fg += sep, bg += sep;
        text += '"', fg += '"', bg += '"';
        for (int c = 1; c <= console::SCREEN_COLS; ++c) {
            const char ch = console::shown_char(s.at(c, r).ch);
            if (ch == '"' || ch == '\\') text += '\\';
            text += ch;
            const std::uint8_t a = console::attribute_of(s.at(c, r), NORMAL);
            fg += HEX[a & 0x0F];
            bg += HEX[a >> 4];
        }
        text += '"', fg += '"', bg += '"';
    }
    std::printf("{\"text\":[%s],\"fg\":[%s],\"bg\":[%s],\"cursor\":[%d,%d]}\n", text.c_str(), fg.c_str(), bg.c_str(),
                s.cursor_col(), s.cursor_row());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRIPT-FILE\n", argv[0]);
        return 2;
    }
    test_support::ScriptedCodes io;
    io.on_show = print_frame;
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);) {
        std::istringstream codes(line);
        test_support::Burst burst;
        for (int c; codes >> c;) burst.push_back(static_cast<std::uint8_t>(c));
        io.add(burst);
    }
    console::InputLoop loop(io);
    test_support::run_viewer_over(loop);
    print_frame(console::con_screen());
    return 0;
}
