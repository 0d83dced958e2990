// One program in one fresh 80x25 pseudo-terminal, its output read
// frame by frame and its end seen through SIGCHLD.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "bench/vs_less/keys.h"

namespace vs_less {

using Clock = std::chrono::steady_clock;

inline double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Program {
    std::string name;
    std::string path;
    std::vector<std::string> args;  // after argv[0]
    Key leave;
    int window_rows;  // text rows it shows, for its View
};

// Installs the SIGCHLD handler that tells the sessions a child has ended;
// false when its pipe cannot be made.
bool watch_child_exits();
// Forgets the ends seen so far (of programs that ended before), so that
// the next one seen is the session's own.
void forget_child_exits();

class Session {
public:
    // A frame ends once the output has been quiet for quiet_ms.
    Session(const Program& p, const std::vector<std::string>& env, int quiet_ms)
        : prog_(p), env_(env), quiet_ms_(quiet_ms) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    bool start();
    // Reads until the output has been quiet for quiet_ms after its last
    // byte, waiting at most first_ms for the first byte. Returns the bytes
    // read; last is when the last of them was read.
    std::size_t read_frame(int first_ms, Clock::time_point& last);
    Clock::time_point send(Key k);
    bool alive();
    void drain_for(int ms);
    // After the leaving key: waits for the exit and reaps the child.
    bool wait_exit(Clock::time_point& exited, int& status, int timeout_ms);
    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return start_; }
    std::string& output() { return out_; }
    const Program& program() const { return prog_; }

private:
    void take(const char* buf, std::size_t n);

    const Program& prog_;
    const std::vector<std::string>& env_;
    const int quiet_ms_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool app_cursor_ = false;
    std::string tail_;  // the last few bytes, for a mode change split across reads
    std::string out_;
    Clock::time_point start_;
};

}  // namespace vs_less
