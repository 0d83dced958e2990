// The screen the DOS tests expect after a run, from the shared viewer and
// screen model (as the Unix build has them) with the run's codes: the
// frame at a Ctrl-C (code 3, not after a 0), or the last one at the end.
// Usage: dos_model_screens KEYS-FILE NORMAL-ATTRIBUTE(hex) OUT-FILE [MODE]
// OUT-FILE takes what SCRDUMP writes: 80x25 character-attribute pairs,
// the cursor's column and row from 0, and the mode (2, or MODE: 7 on a
// monochrome adapter).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/input_loop.h"
#include "tests/support/scripted_codes.h"
#include "viewer/viewer.h"

namespace {

std::vector<unsigned char> keys;
std::size_t next_key = 0;
unsigned normal = 0x07;
unsigned mode = 2;
const char* out_path = nullptr;

void write_screen(const console::Screen& s) {
    std::string out;
    for (int r = 1; r <= console::SCREEN_ROWS; ++r)
        for (int c = 1; c <= console::SCREEN_COLS; ++c) {
            const console::Cell& cell = s.at(c, r);
            const unsigned fg = cell.fg == console::DEFAULT_COLOUR ? (normal & 0x0F) : cell.fg;
            const unsigned bg = cell.bg == console::DEFAULT_COLOUR ? (normal >> 4) & 7 : cell.bg;
            out += static_cast<char>(cell.ch);
            out += static_cast<char>(bg << 4 | fg);
        }
    out += static_cast<char>(s.cursor_col() - 1);
    out += static_cast<char>(s.cursor_row() - 1);
    out += static_cast<char>(mode);
    std::ofstream(out_path, std::ios::binary) << out;
}

// Every code of the file is waiting from the start, as with redirected input.
class FileCodes final : public test_support::ReadsOnlyIo {
public:
    bool read(int, console::Arrival& in) override {
        if (next_key == keys.size()) return false;
        while (next_key < keys.size() && in.codes.size() < in.room) {
            const unsigned char k = keys[next_key];
            if (k == 3 && !after_zero_) {
                if (!in.codes.empty()) return true;  // the codes before it are taken first
                write_screen(console::con_screen());
                std::exit(0);
            }
            after_zero_ = !after_zero_ && k == 0;
            in.codes.push_back(k);
            ++next_key;
        }
        return true;
    }

private:
    bool after_zero_ = false;  // the next code is an extended key's scan code
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s KEYS-FILE NORMAL-ATTRIBUTE OUT-FILE [MODE]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    keys.assign(std::istreambuf_iterator<char>(in), {});
    normal = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 16)) & 0x7F;
    out_path = argv[3];
    if (argc == 5) mode = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
    FileCodes io;
    console::InputLoop loop(io);
    test_support::run_viewer_over(loop);
    write_screen(console::con_screen());
    return 0;
}
