// The program's start-up: answer the command line, or take over the
// terminal, run the reader and hand the terminal back. The environment is
// not read.
#include "console/host.h"
#include "viewer/arguments.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    if (const int status = answer_arguments(argc, argv, console::host_options()); status >= 0) return status;
    console::host_open();
    viewer_main();
    console::host_close();
    return 0;
}
