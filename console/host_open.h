// The seam between the program's start-up and the host it was built for:
// each host (console/posix, console/windows, console/dos) defines these two.
#pragma once

namespace console {

// Takes over the screen and the keyboard and attaches the host as the
// console's backend. Works on plain bytes where they are not a console.
void host_open();

// Shows the last frame and hands the screen and keyboard back as found.
void host_close();

}  // namespace console
