// The host's start-up: answer the command line, or take over the terminal,
// run the reader and hand the terminal back. The environment is not read.
#include <cstdio>

#include "console/host_open.h"
#include "viewer/arguments.h"
#include "viewer/viewer.h"

namespace {

// False when the text could not all be written (a full disk, a closed pipe).
bool write_all(const std::string& text, std::FILE* to) {
    if (text.empty()) return true;
    const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
    return std::fflush(to) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    const ArgumentsVerdict args = read_arguments(argc, argv);
    if (!args.run) {
        const bool out_ok = write_all(args.out, stdout);
        write_all(args.err, stderr);
        if (out_ok) return args.status;
        write_all("quillabentrox-doc: cannot write to standard output\n", stderr);
        return 1;
    }
    console::host_open();
    viewer_main();
    console::host_close();
    return 0;
}
