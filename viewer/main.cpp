// The host's start-up: take over the terminal, run the reader, hand the
// terminal back. Arguments and environment are not looked at.
#include "console/host_open.h"
#include "viewer/viewer.h"

int main() {
    console::host_open();
    viewer_main();
    console::host_close();
    return 0;
}
