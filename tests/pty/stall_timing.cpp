// How long the reader takes to act on a signal while its terminal takes no
// output, as the shell sees it, over many runs. Usage: stall_timing [runs]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/pty/pty_session.h"
#include "tests/pty/stalled_output.h"

using namespace pty_test;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::printf("signal   runs  median ms  min ms  max ms  (kill to the status the shell reads; output stalled)\n");
    for (int sig : {SIGTERM, SIGHUP, SIGTSTP}) {
        std::vector<double> ms;
        std::string bad;
        for (int r = 0; r < runs; ++r) {
            PtySession s(PROGRAM, COLS, ROWS);
            if (!s.settle() || !stall_output(s)) {
                bad = "the output never stalled";
                break;
            }
            const Clock::time_point sent = Clock::now();
            s.send_signal(sig);
            const std::optional<int> status = s.wait_status(milliseconds(5000));
            const std::string want = sig == SIGTSTP ? stopped_by(sig) : killed_by(sig);
            if (how(status) != want) {
                bad = how(status);
                break;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        }
        if (!bad.empty()) {
            std::printf("SIG%-5s  %s\n", signal_name(sig).c_str(), bad.c_str());
            continue;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("SIG%-5s %5d  %9.3f  %6.3f  %6.3f\n", signal_name(sig).c_str(), runs, ms[ms.size() / 2], ms.front(),
                    ms.back());
    }
    return 0;
}
