// What the command line chooses for a host, before host_open() takes
// over the screen and keyboard.
#pragma once

namespace console {

struct HostOptions {
    // A terminal is asked whether it has the kitty keyboard protocol, whose
    // Esc needs no quiet time; off, keys are read in their legacy forms only.
    bool kitty_keys = true;
};

// The options the host opens with; set by the program's start-up.
HostOptions& host_options();

}  // namespace console
