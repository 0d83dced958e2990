// The command line: -h/--help and -V/--version answer and exit (the keys
// named as the key bar names them, the version the build's);
// --no-kitty-keys runs the reader with the terminal's legacy keys; a lone
// -- ends the options; any other argument, or any after --, is an error
// that exits with 2; none at all runs the reader.
#include "viewer/arguments.h"

#include <string>
#include <string_view>

#include "viewer/viewer.h"

namespace {

constexpr std::string_view NAME = "quillabentrox-doc";

// The screen's size and the page move are the reader's own.
std::string usage() {
    return "Usage: quillabentrox-doc [-h | --help | -V | --version]\n"
           "       quillabentrox-doc [--no-kitty-keys] [--]\n"
           "\n"
           "Shows the Quillabentrox V3.6 user manual full-screen in a terminal\n"
           "of at least " + std::to_string(SCREEN_WIDTH) + " columns by " + std::to_string(SCREEN_HEIGHT) +
           " rows. Run without arguments to read it.\n"
           "\n"
           "Keys:\n"
           "  Up, Down          one row toward the start or the end\n"
           "  PageUp, PageDown  " + std::to_string(TEXT_AREA_ROWS) + " rows, a screenful\n"
           "  Home, End         to the start, to the end\n"
           "  Esc               leave, onto a blank screen\n"
           "  Ctrl-L            draw the whole screen again\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "  --no-kitty-keys\n"
           "                 do not ask the terminal for the kitty keyboard protocol:\n"
           "                 Esc then waits 50 ms on every terminal\n"
           "\n"
           "The manual page says more: man quillabentrox-doc\n";
}

// The copyright line is LICENSE's own (a test holds them together). The
// licence's text is where every install puts it: LICENSE in the
// documentation directory, copyright there for the Debian package (the
// install and package checks look for it where this says).
const char LICENCE[] =
    "Copyright (c) 2026 The quillabentrox-doc authors\n"
    "Free software under the MIT licence, whose text is installed with it in\n"
    "share/doc/quillabentrox-doc: LICENSE, or copyright from the Debian package.\n";

}  // namespace

ArgumentsVerdict read_arguments(int argc, const char* const* argv) {
    ArgumentsVerdict v;
    bool help = false;
    bool version = false;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // The reader takes no operands: anything after -- is stray.
        if (!options_ended && a == "--") {
            options_ended = true;
        } else if (!options_ended && (a == "-h" || a == "--help")) {
            help = true;
        } else if (!options_ended && (a == "-V" || a == "--version")) {
            version = true;
        } else if (!options_ended && a == "--no-kitty-keys") {
            v.kitty_keys = false;
        } else {
            // The first stray argument is named, whatever else came with it.
            v.run = false;
            v.status = 2;
            v.err.append(NAME).append(": unknown argument '").append(a).append("'; try '");
            v.err.append(NAME).append(" --help'\n");
            return v;
        }
    }
    if (!help && !version) return v;
    v.run = false;
    if (help) {
        v.out = usage();  // help wins when both are asked for, as with most tools
    } else {
        v.out.append(NAME).append(" ").append(QDOC_VERSION).append("\n").append(LICENCE);
    }
    return v;
}
