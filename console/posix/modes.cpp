// Raw mode on the input terminal, and the modes as found put back on
// every way out.
#include "console/posix/modes.h"

#include <unistd.h>

#include <cstring>

namespace console::posix {
namespace {

// Set before any handler is installed and never changed after.
termios saved_modes{};
bool controlling = false;  // job_terminal was the session's controlling terminal

}  // namespace

volatile std::sig_atomic_t raw = 0;
int job_terminal = -1;

void set_job_terminal(int fd) {
    job_terminal = fd;
    controlling = fd >= 0 && tcgetsid(fd) == getsid(0);
}

bool in_foreground() {
    if (job_terminal < 0) return true;
    const pid_t group = tcgetpgrp(job_terminal);
    return group < 0 || group == getpgrp();  // not our controlling terminal: no job control on it
}

bool terminal_lost() { return controlling && tcgetsid(job_terminal) < 0; }

bool save_modes() { return tcgetattr(IN, &saved_modes) == 0; }

bool enter_raw(termios& taken) {
    termios t = saved_modes;
    // Input: no XON/XOFF flow control (Ctrl-S and Ctrl-Q are keys), no
    // parity marks or stripping, no break turned into an interrupt, no NL
    // made CR nor CR dropped. CR to NL (ICRNL) stays as found: the driver
    // maps a key as it arrives, and keys typed behind the one that ends
    // the reader must reach the next program with Enter a line's end, as
    // after less (the key decoder takes that NL as Enter).
    t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF | PARMRK);
    // Output: bytes go out as written; a line feed is never made CR LF.
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    // Local: no echo, no line editing, no Ctrl-V/Ctrl-O processing; ISIG
    // stays so Ctrl-C, Ctrl-\ and Ctrl-Z remain signals.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // A read returns as soon as one byte is there.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // TCSANOW: waiting for the drain could wait for ever on a stalled
    // terminal, and keys typed ahead are kept.
    raw = 1;  // before the change, so that a crash in between still restores
    if (tcsetattr(IN, TCSANOW, &t) != 0) {
        raw = 0;
        return false;
    }
    if (tcgetattr(IN, &taken) != 0) taken = t;  // as the driver took them
    return true;
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// Waiting for the output to drain first (TCSADRAIN) is right while it
// flows; when it is stuck the wait would never end, so the modes are set
// at once (the hand-back has dropped what the terminal had not taken,
// ahead of the restore bytes). Either way the input queue is left alone:
// keys typed behind the one that ended the reader are the shell's, as
// after less.
void restore_modes(bool output_flows) {
    if (!raw) return;
    if (!output_flows || tcsetattr(IN, TCSADRAIN, &saved_modes) != 0) tcsetattr(IN, TCSANOW, &saved_modes);
    raw = 0;  // only now: a crash before this still restores
}

}  // namespace console::posix
