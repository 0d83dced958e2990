// Side by side with less: runs quillabentrox-doc and `less manual.txt`,
// each in a fresh 80x25 pseudo-terminal, types the same keys into both the
// way xterm would, and prints one table of the bytes each key costs, how
// long each key takes to show its frame, start-up and exit time, peak
// memory and idle CPU, with the ratio ours/less. A benchmark, run by hand
// (bench/vs_less.sh); it asserts nothing and exits 0 when it ran.
//
// usage: vs_less OURS MANUAL [--less PATH] [--floor PATH] [--runs N]
//                [--starts N] [--quiet-ms Q] [--first-byte-ms F]
//                [--idle-ms I] [--dump DIR]
//
// In each of --runs runs both programs are started, one after the other,
// the order turning each run, and walked through the same keys, every key
// typed into each in turn, so that a slow spell of the shared machine falls
// on both alike; then --starts more times each is only started, its first
// frame taken, and left, alternating, for the start-up and exit figures.
// A frame ends when the output has been quiet for Q ms;
// its time is taken to the last byte read, not to the end of the quiet
// window. A key that brings no byte within F ms wrote nothing. --floor
// names pty_floor, which writes ours' first frame and answers every key
// with ours' frame for a Down, doing no work: its figures are what the
// process and the pseudo-terminal cost alone, which no program can cut.
// --dump DIR keeps the first run's output, split by key, and memory maps.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---- the child's end, seen through SIGCHLD and a self-pipe -------------

// Set by the handler; the time is taken when the pipe wakes the driver,
// which waits on nothing else then but the program's output.
std::atomic<bool> child_exited{false};
int chld_pipe[2] = {-1, -1};

void on_sigchld(int) {
    const int saved = errno;
    child_exited.store(true);
    char b = 0;
    [[maybe_unused]] ssize_t n = write(chld_pipe[1], &b, 1);
    errno = saved;
}

// ---- keys and the walk --------------------------------------------------

enum class Key { up, down, pgup, pgdn, home, end, esc, q };
enum class Kind { row, page, jump, noop };
constexpr int KIND_COUNT = 4;
const char* const KIND_NAME[KIND_COUNT] = {"one-row move", "page move", "jump", "no-op key"};

const char* key_name(Key k) {
    switch (k) {
        case Key::up: return "Up";
        case Key::down: return "Down";
        case Key::pgup: return "PgUp";
        case Key::pgdn: return "PgDn";
        case Key::home: return "Home";
        case Key::end: return "End";
        case Key::esc: return "Esc";
        case Key::q: return "q";
    }
    return "?";
}

// What xterm sends: arrows and Home/End in their SS3 forms while the
// program has asked for application cursor keys, CSI forms otherwise.
std::string key_bytes(Key k, bool app_cursor) {
    const std::string intro = app_cursor ? "\x1bO" : "\x1b[";
    switch (k) {
        case Key::up: return intro + "A";
        case Key::down: return intro + "B";
        case Key::home: return intro + "H";
        case Key::end: return intro + "F";
        case Key::pgup: return "\x1b[5~";
        case Key::pgdn: return "\x1b[6~";
        case Key::esc: return "\x1b";
        case Key::q: return "q";
    }
    return {};
}

// The walk, the same keys for both.
std::vector<Key> script() {
    std::vector<Key> s;
    auto add = [&](Key k, int n = 1) { s.insert(s.end(), static_cast<std::size_t>(n), k); };
    add(Key::home);  // the no-op keys at the top
    add(Key::pgup);
    add(Key::up);
    add(Key::down, 30);  // one-row moves both ways
    add(Key::up, 15);
    add(Key::end, 2);  // a jump to the end, then End at the end
    add(Key::up, 15);
    add(Key::down, 15);
    for (int i = 0; i < 3; ++i) {  // jumps back and forth
        add(Key::home);
        add(Key::end);
    }
    add(Key::home);
    add(Key::pgdn, 25);  // page through the whole manual, and back
    add(Key::pgup, 25);
    return s;
}

// A program's text window over the manual: its top row (1-based), moved as
// the program moves it. Ours shows 23 rows and pages 23; less shows 24 and
// pages 24. Tells what kind of move a key is for that program, and which
// row a one-row move brings in.
struct View {
    int top = 1, rows, last_top, page;
    View(int doc_rows, int window_rows) : rows(window_rows), last_top(doc_rows - window_rows + 1), page(window_rows) {}
    Kind step(Key k, int& new_row) {
        const int before = top;
        switch (k) {
            case Key::down: top = std::min(top + 1, last_top); break;
            case Key::up: top = std::max(top - 1, 1); break;
            case Key::pgdn: top = std::min(top + page, last_top); break;
            case Key::pgup: top = std::max(top - page, 1); break;
            case Key::home: top = 1; break;
            case Key::end: top = last_top; break;
            default: break;
        }
        new_row = top == before + 1 ? top + rows - 1 : top == before - 1 ? top : 0;
        if (top == before) return Kind::noop;
        if (k == Key::home || k == Key::end) return Kind::jump;
        if (k == Key::pgup || k == Key::pgdn) return Kind::page;
        return Kind::row;
    }
};

// ---- one program in one pseudo-terminal --------------------------------

struct Program {
    std::string name;
    std::string path;
    std::vector<std::string> args;  // after argv[0]
    Key leave;
    int window_rows;  // text rows it shows, for its View
};

struct KeySample {
    Kind kind;
    Key key;
    int new_row;  // the row a one-row move brought in, or 0
    std::size_t bytes;
    double ms;             // key's last byte written to the frame's last byte read; < 0: no output
    std::size_t from, to;  // its bytes in RunResult::output
};

struct RunResult {
    std::string error;  // empty: it ran
    double start_ms = 0;
    std::size_t start_bytes = 0;
    double exit_ms = 0;
    long hwm_kib = 0;
    double idle_cpu_ms = 0;
    long idle_wakeups = 0;
    double walk_cpu_us_per_key = 0;
    std::vector<KeySample> keys;
    std::string output;  // everything it wrote
    std::string smaps;   // /proc/PID/smaps just before leaving
};

struct Options {
    int runs = 5;
    int quiet_ms = 25;
    int first_byte_ms = 500;
    int idle_ms = 2000;
    int starts = 8;
    std::string dump;
};

class Session {
public:
    Session(const Program& p, const std::vector<std::string>& env, const Options& o) : prog_(p), env_(env), opt_(o) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    bool start();
    // Reads until the output has been quiet for quiet_ms after its last
    // byte, waiting at most first_ms for the first byte. Returns the bytes
    // read; last is when the last of them was read.
    std::size_t read_frame(int first_ms, Clock::time_point& last);
    Clock::time_point send(Key k);
    bool alive();
    void drain_for(int ms);
    long vm_hwm_kib() const;
    double cpu_ms() const;
    long wakeups() const;  // context switches so far, voluntary or not
    double run_ns() const;  // time on a CPU so far, from schedstat, in ns
    std::string smaps() const;
    // After the leaving key: waits for the exit and reaps the child.
    bool wait_exit(Clock::time_point& exited, int& status, int timeout_ms);
    Clock::time_point started() const { return start_; }
    std::string& output() { return out_; }
    const Program& program() const { return prog_; }

private:
    void take(const char* buf, std::size_t n);
    std::string proc(const char* file) const { return "/proc/" + std::to_string(pid_) + "/" + file; }

    const Program& prog_;
    const std::vector<std::string>& env_;
    const Options& opt_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool app_cursor_ = false;
    std::string tail_;  // the last few bytes, for a mode change split across reads
    std::string out_;
    Clock::time_point start_;
};

bool Session::start() {
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(prog_.path.c_str()));
    for (const auto& a : prog_.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env_) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    char drain[64];
    while (read(chld_pipe[0], drain, sizeof drain) > 0) {
    }
    child_exited.store(false);
    start_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        signal(SIGCHLD, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);  // not to the programs started after it
    return true;
}

bool Session::alive() {
    if (reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    reaped_ = true;
    return false;
}

void Session::take(const char* buf, std::size_t n) {
    out_.append(buf, n);
    tail_.append(buf, n);
    // The mode changes in the order they came; the last one stands.
    for (std::size_t i = 0; i + 5 <= tail_.size(); ++i) {
        if (tail_.compare(i, 5, "\x1b[?1h") == 0) app_cursor_ = true;
        if (tail_.compare(i, 5, "\x1b[?1l") == 0) app_cursor_ = false;
    }
    if (tail_.size() > 4) tail_.erase(0, tail_.size() - 4);
}

std::size_t Session::read_frame(int first_ms, Clock::time_point& last) {
    std::size_t got = 0;
    const Clock::time_point begin = Clock::now();
    char buf[65536];
    for (;;) {
        const double waited = got ? ms_between(last, Clock::now()) : ms_between(begin, Clock::now());
        const int window = got ? opt_.quiet_ms : first_ms;
        if (waited >= window) break;
        pollfd p{master_, POLLIN, 0};
        const int n = poll(&p, 1, std::max(1, static_cast<int>(std::ceil(window - waited))));
        if (n <= 0) continue;  // timed out or interrupted: the top decides
        const ssize_t r = read(master_, buf, sizeof buf);
        if (r > 0) {
            last = Clock::now();
            got += static_cast<std::size_t>(r);
            take(buf, static_cast<std::size_t>(r));
        } else if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            break;  // EIO: the terminal's other side has closed
        }
    }
    return got;
}

Clock::time_point Session::send(Key k) {
    const std::string b = key_bytes(k, app_cursor_);
    std::size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = write(master_, b.data() + done, b.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
    }
    return Clock::now();
}

void Session::drain_for(int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    char buf[65536];
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, std::max(1, static_cast<int>(std::ceil(ms_between(now, end))))) <= 0) continue;
        const ssize_t r = read(master_, buf, sizeof buf);
        if (r > 0) take(buf, static_cast<std::size_t>(r));
        else if (r == 0 || (errno != EAGAIN && errno != EINTR)) return;
    }
}

long Session::vm_hwm_kib() const {
    std::ifstream f(proc("status"));
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double Session::run_ns() const {
    std::ifstream f(proc("schedstat"));
    double ns = -1;
    f >> ns;
    return ns;
}

long Session::wakeups() const {
    std::ifstream f(proc("status"));
    std::string line;
    long n = 0;
    while (std::getline(f, line))
        if (line.find("ctxt_switches:") != std::string::npos)
            n += std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
    return n;
}

double Session::cpu_ms() const {
    std::ifstream f(proc("stat"));
    const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t paren = all.rfind(')');  // the name may hold spaces
    if (paren == std::string::npos) return -1;
    std::istringstream rest(all.substr(paren + 1));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {  // field 3 is the state
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string Session::smaps() const {
    std::ifstream f(proc("smaps"));
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Session::wait_exit(Clock::time_point& exited, int& status, int timeout_ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    char buf[65536];
    bool master_open = true, seen = false;
    while (Clock::now() < end) {
        pollfd p[2] = {{master_open ? master_ : -1, POLLIN, 0}, {chld_pipe[0], POLLIN, 0}};
        const int n = poll(p, 2, 50);
        if (n > 0 && p[1].revents) {
            if (!seen) exited = Clock::now();
            seen = true;
            char d[64];
            while (read(chld_pipe[0], d, sizeof d) > 0) {
            }
        }
        if (n > 0 && p[0].revents) {
            const ssize_t r = read(master_, buf, sizeof buf);
            if (r > 0) take(buf, static_cast<std::size_t>(r));
            else if (r == 0 || (errno != EAGAIN && errno != EINTR)) master_open = false;
        }
        if (child_exited.load() && waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            if (!seen) exited = Clock::now();
            while (master_open) {  // what it wrote last (ours' final clear)
                const ssize_t r = read(master_, buf, sizeof buf);
                if (r <= 0) break;
                take(buf, static_cast<std::size_t>(r));
            }
            return true;
        }
    }
    return false;
}

// Waits ms while reading whatever any of the sessions writes.
void drain_all(const std::vector<Session*>& sessions, int ms) {
    if (sessions.size() == 1) return sessions[0]->drain_for(ms);
    // Each in turn, in slices, so that none is left unread for long.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        for (Session* s : sessions) {
            const int left = static_cast<int>(ms_between(Clock::now(), end));
            s->drain_for(std::min(10, std::max(1, left)));
        }
    }
}

// The leaving key, and the time to the exit.
void leave(Session& s, RunResult& res) {
    char stale[64];  // from a program that ended before
    while (read(chld_pipe[0], stale, sizeof stale) > 0) {
    }
    child_exited.store(false);
    const Clock::time_point sent = s.send(s.program().leave);
    Clock::time_point exited;
    int status = 0;
    if (!s.wait_exit(exited, status, 5000)) {
        res.error = "did not exit within 5 s of its leaving key";
        return;
    }
    res.exit_ms = ms_between(sent, exited);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        res.error = "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Starts the program, takes its first frame and leaves it.
RunResult start_only(const Program& prog, const std::vector<std::string>& env, const Options& opt) {
    RunResult res;
    Session s(prog, env, opt);
    if (!s.start()) {
        res.error = "forkpty failed";
        return res;
    }
    Clock::time_point last;
    res.start_bytes = s.read_frame(5000, last);
    if (res.start_bytes == 0) {
        res.error = "no first frame within 5 s";
        return res;
    }
    res.start_ms = ms_between(s.started(), last);
    s.drain_for(50);
    leave(s, res);
    res.output = std::move(s.output());
    return res;
}

// One run of all the programs together: each started in turn (the first
// frame taken), then the walk, every key typed into each in turn, the
// order turning with each key, each frame read in full before the next
// key, so that a slow spell of the machine falls on all alike; then two
// idle seconds for all at once, the peak memory, and each one left.
std::vector<RunResult> walk_together(const std::vector<const Program*>& progs, const std::vector<std::string>& env,
                                     const Options& opt, const std::vector<Key>& walk, int doc_rows, int run) {
    const std::size_t n = progs.size();
    std::vector<RunResult> res(n);
    std::vector<std::unique_ptr<Session>> sessions;
    std::vector<Session*> all;
    std::vector<View> views;
    for (std::size_t i = 0; i < n; ++i) {
        sessions.push_back(std::make_unique<Session>(*progs[i], env, opt));
        all.push_back(sessions.back().get());
        views.emplace_back(doc_rows, progs[i]->window_rows);
    }
    for (std::size_t j = 0; j < n; ++j) {  // started one by one, the order turning each run
        const std::size_t i = (j + static_cast<std::size_t>(run)) % n;
        Session& s = *sessions[i];
        if (!s.start()) {
            res[i].error = "forkpty failed";
            return res;
        }
        Clock::time_point last;
        res[i].start_bytes = s.read_frame(5000, last);
        if (res[i].start_bytes == 0) {
            res[i].error = "no first frame within 5 s";
            return res;
        }
        res[i].start_ms = ms_between(s.started(), last);
    }
    drain_all(all, 200);  // a moment after the first frame before typing
    std::vector<double> run0(n);
    for (std::size_t i = 0; i < n; ++i) run0[i] = sessions[i]->run_ns();

    for (std::size_t w = 0; w < walk.size(); ++w) {
        const Key k = walk[w];
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t i = (w + j + static_cast<std::size_t>(run)) % n;
            Session& s = *sessions[i];
            int new_row = 0;
            const Kind kind = views[i].step(k, new_row);
            const std::size_t from = s.output().size();
            const Clock::time_point sent = s.send(k);
            Clock::time_point end;
            const std::size_t got = s.read_frame(opt.first_byte_ms, end);
            res[i].keys.push_back(
                {kind, k, new_row, got, got ? ms_between(sent, end) : -1.0, from, s.output().size()});
            if (!s.alive()) {
                res[i].error = std::string("exited during the walk, after ") + key_name(k);
                return res;
            }
        }
    }

    std::vector<double> cpu0(n);
    std::vector<long> wake0(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!walk.empty())
            res[i].walk_cpu_us_per_key = (sessions[i]->run_ns() - run0[i]) / 1e3 / static_cast<double>(walk.size());
        cpu0[i] = sessions[i]->cpu_ms();
        wake0[i] = sessions[i]->wakeups();
    }
    drain_all(all, opt.idle_ms);
    for (std::size_t i = 0; i < n; ++i) {
        Session& s = *sessions[i];
        res[i].idle_cpu_ms = s.cpu_ms() - cpu0[i];
        res[i].idle_wakeups = s.wakeups() - wake0[i];
        res[i].hwm_kib = s.vm_hwm_kib();
        if (!opt.dump.empty()) res[i].smaps = s.smaps();
    }
    for (std::size_t i = 0; i < n; ++i) {
        leave(*sessions[i], res[i]);
        res[i].output = std::move(sessions[i]->output());
    }
    return res;
}

// NAME.out: every byte the program wrote; NAME.frames: the same split by
// key, one a line, control bytes shown as ^X; NAME.smaps: its memory map
// just before leaving.
void dump(const std::string& base, const RunResult& r) {
    std::ofstream(base + ".out", std::ios::binary) << r.output;
    std::ofstream(base + ".smaps", std::ios::binary) << r.smaps;
    std::ofstream f(base + ".frames", std::ios::binary);
    auto shown = [&](std::size_t from, std::size_t to) {
        std::string t;
        for (std::size_t i = from; i < to && i < r.output.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(r.output[i]);
            if (c < 32 || c == 127) {
                t += '^';
                t += static_cast<char>(c == 127 ? '?' : c + 64);
            } else {
                t += static_cast<char>(c);
            }
        }
        return t;
    };
    f << "start " << r.start_bytes << " bytes: " << shown(0, r.start_bytes) << '\n';
    for (const KeySample& k : r.keys)
        f << KIND_NAME[static_cast<int>(k.kind)] << ' ' << key_name(k.key) << ' ' << k.bytes
          << " bytes: " << shown(k.from, k.to) << '\n';
}

// ---- statistics and the table ------------------------------------------

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {  // nearest rank
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

double max_of(const std::vector<double>& v) { return v.empty() ? NAN : *std::max_element(v.begin(), v.end()); }

std::string fmt(double v, int decimals, const char* none = "no output") {
    if (std::isnan(v)) return none;
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

std::string ratio(double a, double b) {
    if (std::isnan(a) || std::isnan(b) || b == 0) return "-";
    char s[64];
    std::snprintf(s, sizeof s, "%.2f", a / b);
    return s;
}

// Every run's figures of one program: per key pooled over all runs, per
// run one value each.
struct Pooled {
    std::vector<double> bytes[KIND_COUNT], ms[KIND_COUNT];
    std::vector<double> start_ms, exit_ms, hwm, cpu, wakeups, key_cpu_us;
    std::vector<double> over;    // one-row moves: bytes over the new row's text
    std::vector<double> all_ms;  // every key's time, whatever its kind
    int keys_a_run[KIND_COUNT] = {};

    void add_start(const RunResult& r) {
        start_ms.push_back(r.start_ms);
        exit_ms.push_back(r.exit_ms);
    }

    void add(const RunResult& r, const std::vector<std::string>& doc) {
        int count[KIND_COUNT] = {};
        for (const KeySample& k : r.keys) {
            const int i = static_cast<int>(k.kind);
            ++count[i];
            bytes[i].push_back(static_cast<double>(k.bytes));
            if (k.ms >= 0) ms[i].push_back(k.ms);
            if (k.ms >= 0) all_ms.push_back(k.ms);
            if (k.new_row > 0)
                over.push_back(static_cast<double>(k.bytes) -
                               static_cast<double>(doc[static_cast<std::size_t>(k.new_row) - 1].size()));
        }
        std::copy(std::begin(count), std::end(count), keys_a_run);
        add_start(r);
        hwm.push_back(static_cast<double>(r.hwm_kib));
        cpu.push_back(r.idle_cpu_ms);
        wakeups.push_back(static_cast<double>(r.idle_wakeups));
        key_cpu_us.push_back(r.walk_cpu_us_per_key);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: vs_less OURS MANUAL [--less PATH] [--floor PATH] [--runs N] [--starts N]\n"
                     "               [--quiet-ms Q] [--first-byte-ms F] [--idle-ms I] [--dump DIR]\n");
        return 2;
    }
    Options opt;
    std::string less_path = "/usr/bin/less", floor_path;
    const std::string ours_path = argv[1], manual = argv[2];
    for (int i = 3; i < argc; i += 2) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vs_less: %s needs a value\n", a.c_str());
            return 2;
        }
        const std::string v = argv[i + 1];
        if (a == "--less") less_path = v;
        else if (a == "--floor") floor_path = v;
        else if (a == "--runs") opt.runs = std::max(1, std::atoi(v.c_str()));
        else if (a == "--starts") opt.starts = std::max(0, std::atoi(v.c_str()));
        else if (a == "--quiet-ms") opt.quiet_ms = std::max(1, std::atoi(v.c_str()));
        else if (a == "--first-byte-ms") opt.first_byte_ms = std::max(1, std::atoi(v.c_str()));
        else if (a == "--idle-ms") opt.idle_ms = std::max(1, std::atoi(v.c_str()));
        else if (a == "--dump") opt.dump = v;
        else {
            std::fprintf(stderr, "vs_less: unknown option %s\n", a.c_str());
            return 2;
        }
    }

    for (const std::string& p : {ours_path, less_path, floor_path}) {
        if (!p.empty() && access(p.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "vs_less: %s is not an executable program\n", p.c_str());
            return 2;
        }
    }
    if (!opt.dump.empty()) mkdir(opt.dump.c_str(), 0755);

    std::vector<std::string> doc;  // the manual's rows, for the one-row bound
    {
        std::ifstream f(manual);
        if (!f) {
            std::fprintf(stderr, "vs_less: cannot read %s\n", manual.c_str());
            return 2;
        }
        for (std::string line; std::getline(f, line);) doc.push_back(line);
    }
    const int doc_rows = static_cast<int>(doc.size());

    // One clean environment for all: TERM=xterm; for less no options, no
    // input preprocessor and an empty HOME, so no lesskey file or history
    // of the user's comes in.
    char home_tmpl[] = "/tmp/vs_less_home.XXXXXX";
    const char* home = mkdtemp(home_tmpl);
    if (!home) {
        std::perror("vs_less: mkdtemp");
        return 2;
    }
    const std::vector<std::string> env = {
        "TERM=xterm", std::string("HOME=") + home, "PATH=/usr/bin:/bin", "LESS=", "LESSOPEN=", "LESSCLOSE=",
    };

    if (pipe(chld_pipe) != 0) return 2;
    for (int fd : chld_pipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    struct sigaction sa {};
    sa.sa_handler = on_sigchld;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);

    const Program ours{"ours", ours_path, {}, Key::esc, 23};
    const Program less{"less", less_path, {manual}, Key::q, 24};
    Program floor_prog{"floor", floor_path, {}, Key::q, 23};
    const std::vector<Key> walk = script();

    Pooled pooled[3];  // ours, less, the floor
    auto failed = [&](const Program& p, int run, const RunResult& r) {
        std::fprintf(stderr, "vs_less: %s, %s %d: %s\n", p.name.c_str(), run < 0 ? "warm-up" : "run", run + 1,
                     r.error.c_str());
        rmdir(home);
        return 1;
    };
    {
        // A warm-up, not counted: both started once, one Down, left. It
        // gives the floor ours' frames: the first, and the one for a Down.
        const std::vector<RunResult> rs = walk_together({&ours, &less}, env, opt, {Key::down}, doc_rows, 0);
        for (int i = 0; i < 2; ++i)
            if (!rs[i].error.empty()) return failed(i ? less : ours, -1, rs[i]);
        const KeySample& down = rs[0].keys.at(0);
        floor_prog.args = {rs[0].output.substr(0, rs[0].start_bytes),
                           rs[0].output.substr(down.from, down.to - down.from)};
    }
    for (int run = 0; run < opt.runs; ++run) {
        // Ours, less and the floor, all walked together.
        std::vector<const Program*> progs = {&ours, &less};
        if (!floor_path.empty()) progs.push_back(&floor_prog);
        const std::vector<RunResult> rs = walk_together(progs, env, opt, walk, doc_rows, run);
        for (std::size_t i = 0; i < progs.size(); ++i) {
            const Program& p = *progs[i];
            const RunResult& r = rs[i];
            if (!r.error.empty()) return failed(p, run, r);
            std::vector<double> row_ms;
            for (const KeySample& k : r.keys)
                if (k.kind == Kind::row && k.ms >= 0) row_ms.push_back(k.ms);
            std::fprintf(stderr,
                         "run %d %-5s: first frame %.2f ms, one-row key to frame median %.3f ms, exit %.2f ms, "
                         "VmHWM %ld KiB\n",
                         run + 1, p.name.c_str(), r.start_ms, median(row_ms), r.exit_ms, r.hwm_kib);
            if (!opt.dump.empty() && run == 0) dump(opt.dump + "/" + p.name, r);
            pooled[&p == &ours ? 0 : &p == &less ? 1 : 2].add(r, doc);
        }
        // Start-ups alone, the order turning each time.
        for (int i = 0; i < opt.starts; ++i) {
            for (std::size_t j = 0; j < progs.size(); ++j) {
                const Program& p = *progs[(j + static_cast<std::size_t>(i + run)) % progs.size()];
                const RunResult r = start_only(p, env, opt);
                if (!r.error.empty()) return failed(p, run, r);
                pooled[&p == &ours ? 0 : &p == &less ? 1 : 2].add_start(r);
            }
        }
    }
    rmdir(home);

    const Pooled& o = pooled[0];
    const Pooled& l = pooled[1];
    const Pooled& f = pooled[2];
    std::printf("%d runs, keys typed into each program in turn, in 80x25 pseudo-terminals, a frame ending\n"
                "after %d ms of quiet; "
                "keys a run: ",
                opt.runs, opt.quiet_ms);
    for (int k = 0; k < KIND_COUNT; ++k)
        std::printf("%s%s %d (less %d)", k ? ", " : "", KIND_NAME[k], o.keys_a_run[k], l.keys_a_run[k]);
    std::printf(".\nBytes and key-to-frame times pooled over the runs; start and exit the median of %zu starts,\n"
                "memory and CPU of the runs. Times in ms, memory in KiB; ratio = ours / less.\n\n",
                o.start_ms.size());
    std::printf("| figure | ours | less | ratio |\n|---|---|---|---|\n");
    auto line = [](const std::string& name, double a, double b, int dec) {
        std::printf("| %s | %s | %s | %s |\n", name.c_str(), fmt(a, dec).c_str(), fmt(b, dec).c_str(),
                    ratio(a, b).c_str());
    };
    double mb[2][KIND_COUNT], mm[2][KIND_COUNT];
    for (int k = 0; k < KIND_COUNT; ++k) {
        const std::string n = KIND_NAME[k];
        mb[0][k] = median(o.bytes[k]);
        mb[1][k] = median(l.bytes[k]);
        mm[0][k] = median(o.ms[k]);
        mm[1][k] = median(l.ms[k]);
        line(n + ": bytes, median", mb[0][k], mb[1][k], 0);
        line(n + ": key to frame, median", mm[0][k], mm[1][k], 3);
        line(n + ": key to frame, p99", percentile(o.ms[k], 99), percentile(l.ms[k], 99), 3);
    }
    const double st[2] = {median(o.start_ms), median(l.start_ms)};
    const double hw[2] = {median(o.hwm), median(l.hwm)};
    const double cpu[2] = {median(o.cpu), median(l.cpu)};
    line("CPU time per key over the walk (schedstat, us)", median(o.key_cpu_us), median(l.key_cpu_us), 1);
    line("start to first frame", st[0], st[1], 2);
    line("leaving key to exit", median(o.exit_ms), median(l.exit_ms), 2);
    line("peak resident memory (VmHWM)", hw[0], hw[1], 0);
    line("CPU time over " + fmt(opt.idle_ms / 1000.0, 0) + " idle seconds (utime+stime)", cpu[0], cpu[1], 0);
    line("wake-ups over " + fmt(opt.idle_ms / 1000.0, 0) + " idle seconds (context switches)", median(o.wakeups),
         median(l.wakeups), 0);

    if (!floor_path.empty()) {
        const double fs = median(f.start_ms);
        std::printf("\nThe floor (pty_floor: writes ours' first frame, answers every key with ours' frame for a\n"
                    "Down, no work, linked statically): start to first frame %.2f ms (%.2fx less's; above it\n"
                    "ours %.2f, less %.2f, %sx); key to frame median %.3f ms, p99 %.3f; CPU per key %.1f us;\n"
                    "exit %.2f ms.\n",
                    fs, fs / st[1], st[0] - fs, st[1] - fs, ratio(st[0] - fs, st[1] - fs).c_str(),
                    median(f.all_ms), percentile(f.all_ms, 99), median(f.key_cpu_us), median(f.exit_ms));
    }

    // The targets, as measured.
    auto verdict = [](bool ok) { return ok ? "holds" : "MISSED"; };
    std::printf("\nTargets:\n");
    std::printf("- page moves at most 0.9x less's bytes: %sx -> %s\n", ratio(mb[0][1], mb[1][1]).c_str(),
                verdict(mb[0][1] <= 0.9 * mb[1][1]));
    std::printf("- jumps at most 0.9x less's bytes: %sx -> %s\n", ratio(mb[0][2], mb[1][2]).c_str(),
                verdict(mb[0][2] <= 0.9 * mb[1][2]));
    std::printf("- one-row moves at most the new row's text + 24 bytes: over it by median %s, worst %s -> %s\n",
                fmt(median(o.over), 0).c_str(), fmt(max_of(o.over), 0).c_str(), verdict(max_of(o.over) <= 24));
    for (int k = 0; k < 3; ++k)
        std::printf("- %s: key to frame median no slower than less's: %sx -> %s\n", KIND_NAME[k],
                    ratio(mm[0][k], mm[1][k]).c_str(), verdict(mm[0][k] <= mm[1][k]));
    std::printf("- start to first frame at most half of less's: %sx -> %s\n", ratio(st[0], st[1]).c_str(),
                verdict(st[0] <= 0.5 * st[1]));
    std::printf("- peak memory at most half of less's: %sx -> %s\n", ratio(hw[0], hw[1]).c_str(),
                verdict(hw[0] <= 0.5 * hw[1]));
    std::printf("- idle CPU zero: at most %s ms and %s wake-ups in %d runs -> %s\n", fmt(max_of(o.cpu), 0).c_str(),
                fmt(max_of(o.wakeups), 0).c_str(), opt.runs, verdict(max_of(o.cpu) == 0));
    return 0;
}
