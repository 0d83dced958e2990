// The host's start-up: take over the terminal, run the reader, hand the
// terminal back. Arguments and environment are not looked at.
#include "console/terminal.h"
#include "viewer/viewer.h"

int main() {
    console::terminal_open();
    viewer_main();
    console::terminal_close();
    return 0;
}
