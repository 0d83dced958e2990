// Reads its command line and the manual, refusing what it cannot
// run with before any program is started.
#include "bench/vs_less/args.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vs_less {
namespace {

// Text with no leading number parses as 0 and is then raised to low, so "--runs abc" means one run
// and "--starts -3" means none.
int at_least(int low, const std::string& v) { return std::max(low, std::atoi(v.c_str())); }

// One option and its value; false when the option is unknown.
bool set_option(Config& c, const std::string& a, const std::string& v) {
    if (a == "--less") c.less = v;
    else if (a == "--floor") c.floor = v;
    else if (a == "--runs") c.opt.runs = at_least(1, v);
    else if (a == "--starts") c.opt.starts = at_least(0, v);
    else if (a == "--quiet-ms") c.opt.quiet_ms = at_least(1, v);
    else if (a == "--first-byte-ms") c.opt.first_byte_ms = at_least(1, v);
    else if (a == "--idle-ms") c.opt.idle_ms = at_least(1, v);
    else if (a == "--dump") c.opt.dump = v;
    else return false;
    return true;
}

}  // namespace

std::optional<Config> parse_args(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: vs_less OURS MANUAL [--less PATH] [--floor PATH] [--runs N] [--starts N]\n"
                     "               [--quiet-ms Q] [--first-byte-ms F] [--idle-ms I] [--dump DIR]\n");
        return std::nullopt;
    }
    Config c;
    c.ours = argv[1];
    c.manual = argv[2];
    // From argv[3] on, words are taken in pairs, name then value, so a name in last place has no
    // partner and is refused before its spelling is looked at. A repeated option keeps its last
    // value.
    for (int i = 3; i < argc; i += 2) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vs_less: %s needs a value\n", a.c_str());
            return std::nullopt;
        }
        if (!set_option(c, a, argv[i + 1])) {
            std::fprintf(stderr, "vs_less: unknown option %s\n", a.c_str());
            return std::nullopt;
        }
    }
    // The default path of less is checked too, even when --less was not given; an empty name is
    // passed over, which lets the floor be left out.
    for (const std::string& p : {c.ours, c.less, c.floor}) {
        if (!p.empty() && access(p.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "vs_less: %s is not an executable program\n", p.c_str());
            return std::nullopt;
        }
    }
    std::ifstream f(c.manual);
    if (!f) {
        std::fprintf(stderr, "vs_less: cannot read %s\n", c.manual.c_str());
        return std::nullopt;
    }
    // Rows are kept without their newline, so size() is the bytes of the text alone, which the
    // one-row bound in print.cpp relies on. Row 1 is doc[0].
    for (std::string line; std::getline(f, line);) c.doc.push_back(line);
    return c;
}

}  // namespace vs_less
