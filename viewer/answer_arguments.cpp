// The command line answered on a hosted system: the usage, the version or
// the error written with the C library's streams, and the exit status.
#include <cstdio>
#include <string>

#include "viewer/arguments.h"

namespace {

// False when the text could not all be written (a full disk, a closed pipe).
bool write_all(const std::string& text, std::FILE* to) {
    if (text.empty()) return true;
    const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
    return std::fflush(to) == 0 && written;
}

}  // namespace

int answer_arguments(int argc, char** argv, console::HostOptions& options) {
    const ArgumentsVerdict args = read_arguments(argc, argv);
    options.kitty_keys = args.kitty_keys;
    if (args.run) return -1;
    const bool out_ok = write_all(args.out, stdout);
    write_all(args.err, stderr);
    if (out_ok) return args.status;
    write_all("quillabentrox-doc: cannot write to standard output\n", stderr);
    return 1;
}
