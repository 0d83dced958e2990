// What the command line asks of the program before it takes over the
// terminal: the reader itself, its usage, its version, or an error.
#pragma once

#include <string>

#include "console/host_options.h"

// What to do with the command line: with Run, start the reader; else write
// `out` to standard output and `err` to standard error and exit with
// `status`, leaving the terminal alone.
struct ArgumentsVerdict {
    bool run = true;
    int status = 0;
    std::string out;
    std::string err;
    // The reader asks a terminal for the kitty keyboard protocol (Esc at
    // once where it has it); --no-kitty-keys keeps to the legacy keys.
    bool kitty_keys = true;
};

// argv as main() gets it; argv[0] is not looked at.
ArgumentsVerdict read_arguments(int argc, const char* const* argv);

// What main() calls before the terminal is taken over: writes the answer
// to the command line and returns the exit status, or returns -1 when the
// reader is to run, with the options it asks of the host. The DOS build's
// ignores its arguments (it always runs the reader, as DOS programs of its
// kind did).
int answer_arguments(int argc, char** argv, console::HostOptions& options);
