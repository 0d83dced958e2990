// The real program in a fresh pseudo-terminal, run the way a shell runs a
// foreground job: a small "shell" process leads the terminal's session and
// starts the program in a process group of its own, makes it the
// terminal's foreground group, reports its waitpid() changes (stopped,
// continued, ended) to the test, and gives the terminal back to it on
// "fg". The test keeps the slave side open to read its termios at any
// time, and feeds everything the program writes into a libvterm screen
// and an xterm.js one.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "tests/support/vterm_screen.h"
#include "tests/support/xterm_screen.h"

namespace pty_test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The reader as built: what every session starts.
inline const std::string PROGRAM = QDOC_PROGRAM;
// The window that just holds the reader's frame, the size most sessions open.
inline constexpr int COLS = console::SCREEN_COLS, ROWS = console::SCREEN_ROWS;

// Bounds on every wait, generous because the tests run in parallel on
// loaded machines; they only keep a broken program from hanging a test.
inline constexpr milliseconds DEADLINE{15000};

// How long the output must have been quiet, with the program blocked
// waiting for input and none queued, before the screen counts as final.
inline constexpr milliseconds QUIET{150};

// Where the program reads its keys from: the terminal, or a pipe the test
// writes into and can close (its output still goes to the terminal).
enum class Input { Terminal, Pipe };

// How the shell starts the program, beyond where its keys come from: the
// ways a parent can hand over a process that is not set up as usual.
struct Start {
    Input input = Input::Terminal;
    std::vector<int> closed{};        // descriptors closed, as by <&- or >&-
    std::vector<int> ignored{};       // signals ignored, as under nohup or in a background job
    std::vector<std::string> environment{};  // NAME=value entries added
    // Its own session's leader, the terminal its controlling one, as under
    // ssh -t, xterm -e or setsid -c; the shell only waits for it.
    bool leads_session = false;
    // close_range() failing with ENOSYS, as on a kernel before 5.9.
    bool without_close_range = false;
    // Standard error a pipe the test reads (see error_output_ended()).
    bool error_pipe = false;
    // Standard output a pipe the test reads (see piped_text()).
    bool output_pipe = false;
    std::vector<std::string> arguments{};    // the program's command line after its name
    std::function<void(termios&)> modes{};   // the terminal's settings changed first, as by stty
    // Keys typed before the program starts, waiting in the terminal's
    // input queue when it does (as while the shell runs a sleep before it).
    std::string typed_first{};
};

class PtySession {
public:
    PtySession(const std::string& program, int cols, int rows, Input input = Input::Terminal);
    PtySession(const std::string& program, int cols, int rows, const Start& start);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t pid() const { return pid_; }
    test_support::VtermScreen& screen() { return screen_; }
    // The same bytes in xterm.js, the screen checks' second terminal.
    test_support::XtermScreen& xterm() { return xterm_; }
    // Everything the program has written so far.
    const std::string& output() const { return output_; }

    // The terminal's settings before the program started, and now.
    const termios& initial_termios() const { return initial_; }
    termios current_termios() const;
    // Empty when the terminal's settings are those it had before the
    // program started, else the first difference.
    std::string modes_difference() const;
    // Sets the terminal's settings from outside the program, as an stty
    // run elsewhere does.
    void change_termios(const termios& t);
    // Types Esc; empty when the program then leaves with status 0 and the
    // terminal's settings as it found them, else what went wrong.
    std::string esc_difference();

    // Keys into the terminal (or the input pipe), in its input queue (as
    // far as that has room) by the time this returns.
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
    // As the shell's bg: SIGCONT, the terminal kept by the shell.
    void background();
    // Kills the shell, the session's leader, as kill -9 does: the session
    // loses its terminal, and the program, adopted by the test, goes on
    // reporting its changes to wait_status().
    void kill_shell();
    // From now on the test adopts what the program leaves running when it
    // ends (its restore child), as init would.
    void adopt_orphans();
    // Once the program has ended: whether everything it left running has
    // ended too within the deadline (the session's xterm.js child is ended
    // first: it is the test's, and its screen is not read after this).
    bool orphans_ended(milliseconds deadline);
    // While held, nothing the program writes is read, as from a stalled
    // link or a paused pane: once the terminal's buffers are full, its
    // writes find no room. Waits read on again once released.
    void hold_output(bool held);
    // Whether the terminal's open file description, the one the program
    // shares with the shell, is left non-blocking.
    bool terminal_nonblocking() const;
    // That description, as the shell's background jobs write on it.
    int shared_terminal() const { return slave_; }
    // Output stopped and resumed as by XOFF and XON (tcflow), or Scroll
    // Lock on the Linux console: the program's writes find no room.
    void stop_output(bool stopped);
    // Start::error_pipe: whether the program's standard error has reached
    // end of file (every holder of it closed it) within the deadline.
    bool error_output_ended(milliseconds deadline);
    // Start::output_pipe, Start::error_pipe: all the program wrote on its
    // standard output (fd 1) or error (fd 2), read to its end within the
    // deadline.
    std::string piped_text(int fd, milliseconds deadline = DEADLINE);
    // Bytes typed that the program has not read yet.
    std::size_t input_queued() const;
    // What the shell's line editor, which reads in non-canonical mode,
    // reads next: every byte waiting, a line's end or not (a canonical
    // read, or input_queued(), sees only whole lines). Taken out of the
    // terminal's input queue.
    std::string take_typed();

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
    // Reads from into into until its end of file (true) or the deadline.
    bool read_to_end(int from, milliseconds deadline, std::string& into);
    void tell_shell(char command);
    // Bytes written to the master reach the terminal's input queue a
    // little later, from a kernel worker; a poll of the slave waits for it.
    void deliver_typed() const;

    test_support::VtermScreen screen_;
    test_support::XtermScreen xterm_;
    termios initial_{};
    int master_ = -1, slave_ = -1;
    int input_w_ = -1;            // Input::Pipe: the test's end of the program's stdin
    int status_r_ = -1, command_w_ = -1;
    int error_r_ = -1;            // Start::error_pipe: the test's end of the program's stderr
    int output_r_ = -1;           // Start::output_pipe: the test's end of the program's stdout
    bool adopted_ = false;        // the shell killed: the program is the test's child
    pid_t shell_ = -1, pid_ = -1;
    std::string status_bytes_;
    std::deque<int> statuses_;
    bool ended_ = false;
    bool held_ = false;
    std::string output_;
    Clock::time_point last_activity_;
};

// What is read from fd until `until` shows in it (when not empty), the
// reads end, nothing more comes for `quiet`, or the deadline passes.
std::string read_from(int fd, const std::string& until, milliseconds quiet, milliseconds deadline);

// The emulator's rows, framed, for failure messages.
std::string dump(const test_support::Emulator& t);
// How a waitpid() status reads, so that failures say what happened.
std::string how(std::optional<int> status);
// A signal's name without "SIG": "TERM", "RTMIN+1".
std::string signal_name(int sig);
// The test's own environment's value of name, or "".
std::string environment_value(const char* name);
// An environment entry for a program that must end by a crash signal:
// AddressSanitizer's own handlers for them turned off (a build without it
// ignores the option), or a sanitized program would report and exit.
std::string without_sanitizer_handlers();
// How the statuses of a death or a stop by sig read.
std::string killed_by(int sig);
std::string stopped_by(int sig);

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
