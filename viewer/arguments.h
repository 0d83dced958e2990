// What the command line asks of the program before it takes over the
// terminal: the reader itself, its usage, its version, or an error.
#pragma once

#include <string>

// What to do with the command line: with Run, start the reader; else write
// `out` to standard output and `err` to standard error and exit with
// `status`, leaving the terminal alone.
struct ArgumentsVerdict {
    bool run = true;
    int status = 0;
    std::string out;
    std::string err;
};

// argv as main() gets it; argv[0] is not looked at.
ArgumentsVerdict read_arguments(int argc, const char* const* argv);
