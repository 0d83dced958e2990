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

// What main() calls before the terminal is taken over: writes the answer
// to the command line and returns the exit status, or returns -1 when the
// reader is to run. The DOS build's ignores its arguments (it always runs
// the reader, as DOS programs of its kind did).
int answer_arguments(int argc, char** argv);
