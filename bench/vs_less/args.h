// Its command line, checked, and the manual it walks through.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vs_less {

struct Options {
    int runs = 5;
    int quiet_ms = 25;
    int first_byte_ms = 500;
    int idle_ms = 2000;
    int starts = 8;
    std::string dump;
};

struct Config {
    std::string ours, less = "/usr/bin/less", floor, manual;  // floor empty: no floor
    Options opt;
    std::vector<std::string> doc;  // the manual's rows, for the one-row bound
};

// The command line: the programs checked to be runnable, the manual read.
// On a bad one it says why on stderr and returns nothing.
std::optional<Config> parse_args(int argc, char** argv);

}  // namespace vs_less
