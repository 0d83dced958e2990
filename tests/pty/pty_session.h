// The real program in a fresh pseudo-terminal, run the way a shell runs a
// foreground job: a small "shell" process leads the terminal's session and
// starts the program in a process group of its own, makes it the
// terminal's foreground group, reports its waitpid() changes (stopped,
// continued, ended) to the test, and gives the terminal back to it on
// "fg". The test keeps the slave side open to read its termios at any
// time, and feeds everything the program writes into a libvterm screen.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/vterm_screen.h"

namespace pty_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bounds on every wait, generous because the tests run in parallel on
// loaded machines; they only keep a broken program from hanging a test.
inline constexpr milliseconds DEADLINE{15000};

// How long the output must have been quiet, with the program blocked
// waiting for input and none queued, before the screen counts as final.
inline constexpr milliseconds QUIET{150};

// Where the program reads its keys from: the terminal, or a pipe the test
// writes into and can close (its output still goes to the terminal).
enum class Input { Terminal, Pipe };

class PtySession {
public:
    PtySession(const std::string& program, int cols, int rows, Input input = Input::Terminal);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t pid() const { return pid_; }
    test_support::VtermScreen& screen() { return screen_; }
    // Everything the program has written so far.
    const std::string& output() const { return output_; }

    // The terminal's settings before the program started, and now.
    const termios& initial_termios() const { return initial_; }
    termios current_termios() const;

    // Keys into the terminal (or the input pipe).
    void type(std::string_view bytes);
    // Input::Pipe: closes the pipe, the end of the program's input.
    void close_input();
    // Closes the master side: the terminal hangs up. No output is read
    // after this.
    void hang_up();
    // New window size on the master; the kernel signals SIGWINCH to the
    // foreground job, as a terminal emulator's resize does.
    void resize(int cols, int rows);
    void send_signal(int sig);
    // As the shell's fg: the terminal back to the job, then SIGCONT.
    void foreground();

    // Waits until the output has been quiet for QUIET with the program
    // blocked waiting for input and nothing left for it to read.
    bool settle(milliseconds deadline = DEADLINE);
    // Settles, types the key, settles again: the bytes written in answer,
    // or nothing when the program did not settle.
    std::optional<std::string> press(std::string_view key);
    // Reads output until the program has read everything typed so far and
    // is blocked waiting for more, with no quiet period (for typing a long
    // input in steps); false when it ended or at the deadline.
    bool wait_taken(milliseconds deadline = DEADLINE);
    // Reads output until done() holds; false at the deadline.
    bool wait_until(const std::function<bool()>& done, milliseconds deadline = DEADLINE);
    // Reads output for the whole time given (an observation window).
    void observe(milliseconds how_long);
    // The next change of the job as waitpid(WUNTRACED | WCONTINUED)
    // reported it to the shell; nothing at the deadline.
    std::optional<int> wait_status(milliseconds deadline = DEADLINE);
    // Reads the output left after the program stopped or ended.
    void drain();

    bool ended() const { return ended_; }
    bool waiting_for_input() const;
    // utime + stime of the program, in clock ticks.
    long cpu_ticks() const;
    // Times the program gave up the CPU of its own accord (went to sleep).
    long sleeps() const;
    // A size field of /proc/PID/status in kB, as "VmHWM" or "VmRSS"; -1
    // when it cannot be read.
    long status_kib(const std::string& field) const;

private:
    void pump(int timeout_ms);
    void read_output();
    void read_statuses();
    void tell_shell(char command);
    std::size_t input_queued() const;

    test_support::VtermScreen screen_;
    termios initial_{};
    int master_ = -1, slave_ = -1;
    int input_w_ = -1;            // Input::Pipe: the test's end of the program's stdin
    int status_r_ = -1, command_w_ = -1;
    pid_t shell_ = -1, pid_ = -1;
    std::string status_bytes_;
    std::deque<int> statuses_;
    bool ended_ = false;
    std::string output_;
    Clock::time_point last_activity_;
};

// The emulator's rows, framed, for failure messages.
std::string dump(const test_support::VtermScreen& t);
// How a waitpid() status reads, so that failures say what happened.
std::string how(std::optional<int> status);

// Empty when the two hold the same settings, else the first difference.
std::string termios_difference(const termios& want, const termios& got);

// Runs the program with stdin a pipe fed `input` and then closed, and
// stdout a regular file: what it wrote and how it ended, or no status when
// it did not end within `deadline` of the input's end (it is killed then).
// With settle_first, the pipe is closed only once the program has read
// the input and gone back to waiting for more.
struct PipedRun {
    std::optional<int> status;
    std::string output;
};
PipedRun run_piped(const std::string& program, std::string_view input, bool settle_first, milliseconds deadline);

}  // namespace pty_test
