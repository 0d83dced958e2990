// Drives the programs through the walk and the start-ups, the
// order turning so that a slow spell of the shared machine falls on all.
#include "bench/vs_less/run.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/vs_less/stats.h"
#include "procstat/proc_stats.h"

namespace vs_less {
namespace {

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

// Starts the program and takes its first frame; false (with the reason in
// res) when it did not come.
bool first_frame(Session& s, RunResult& res) {
    if (!s.start()) {
        res.error = "forkpty failed";
        return false;
    }
    Clock::time_point last;
    res.start_bytes = s.read_frame(5000, last);
    if (res.start_bytes == 0) {
        res.error = "no first frame within 5 s";
        return false;
    }
    res.start_ms = ms_between(s.started(), last);
    return true;
}

// The leaving key, and the time to the exit.
void leave(Session& s, RunResult& res) {
    forget_child_exits();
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
    Session s(prog, env, opt.quiet_ms);
    if (!first_frame(s, res)) return res;
    s.drain_for(50);
    leave(s, res);
    res.output = std::move(s.output());
    return res;
}

// The programs of one run, each in its pseudo-terminal with its view of
// the manual, and what each has measured so far.
struct Group {
    std::vector<std::unique_ptr<Session>> sessions;
    std::vector<Session*> all;
    std::vector<View> views;
    std::vector<RunResult> res;
};

// Every key typed into each program in turn, the order turning with each
// key, each frame read in full before the next key; false when one ended.
bool type_walk(Group& g, const std::vector<Key>& walk, int first_byte_ms, int run) {
    const std::size_t n = g.sessions.size();
    for (std::size_t w = 0; w < walk.size(); ++w) {
        const Key k = walk[w];
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t i = (w + j + static_cast<std::size_t>(run)) % n;
            Session& s = *g.sessions[i];
            int new_row = 0;
            const Kind kind = g.views[i].step(k, new_row);
            const std::size_t from = s.output().size();
            const Clock::time_point sent = s.send(k);
            Clock::time_point end;
            const std::size_t got = s.read_frame(first_byte_ms, end);
            g.res[i].keys.push_back(
                {kind, k, new_row, got, got ? ms_between(sent, end) : -1.0, from, s.output().size()});
            if (!s.alive()) {
                g.res[i].error = std::string("exited during the walk, after ") + key_name(k);
                return false;
            }
        }
    }
    return true;
}

// After the walk: its CPU time per key, then idle seconds for all at once,
// the peak memory, and each one left.
void idle_and_leave(Group& g, const Options& opt, std::size_t walk_keys, const std::vector<double>& run0) {
    const std::size_t n = g.sessions.size();
    std::vector<double> cpu0(n);
    std::vector<long> wake0(n);
    for (std::size_t i = 0; i < n; ++i) {
        const pid_t pid = g.sessions[i]->pid();
        if (walk_keys)
            g.res[i].walk_cpu_us_per_key = (procstat::run_ns(pid) - run0[i]) / 1e3 / static_cast<double>(walk_keys);
        cpu0[i] = procstat::cpu_ms(pid);
        wake0[i] = procstat::context_switches(pid);
    }
    drain_all(g.all, opt.idle_ms);
    for (std::size_t i = 0; i < n; ++i) {
        const pid_t pid = g.sessions[i]->pid();
        g.res[i].idle_cpu_ms = procstat::cpu_ms(pid) - cpu0[i];
        g.res[i].idle_wakeups = procstat::context_switches(pid) - wake0[i];
        g.res[i].hwm_kib = procstat::status_field(pid, "VmHWM");
        if (!opt.dump.empty()) g.res[i].smaps = procstat::file_text(pid, "smaps").value_or("");
    }
    for (std::size_t i = 0; i < n; ++i) {
        leave(*g.sessions[i], g.res[i]);
        g.res[i].output = std::move(g.sessions[i]->output());
    }
}

// One run of all the programs together: each started in turn (the first
// frame taken, the order turning each run), then the walk, then the idle
// seconds and the leaving key.
std::vector<RunResult> walk_together(const std::vector<const Program*>& progs, const std::vector<std::string>& env,
                                     const Options& opt, const std::vector<Key>& walk, int doc_rows, int run) {
    const std::size_t n = progs.size();
    Group g;
    g.res.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        g.sessions.push_back(std::make_unique<Session>(*progs[i], env, opt.quiet_ms));
        g.all.push_back(g.sessions.back().get());
        g.views.emplace_back(doc_rows, progs[i]->window_rows);
    }
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = (j + static_cast<std::size_t>(run)) % n;
        if (!first_frame(*g.sessions[i], g.res[i])) return g.res;
    }
    drain_all(g.all, 200);  // a moment after the first frame before typing
    std::vector<double> run0(n);
    for (std::size_t i = 0; i < n; ++i) run0[i] = procstat::run_ns(g.sessions[i]->pid());
    if (!type_walk(g, walk, opt.first_byte_ms, run)) return g.res;
    idle_and_leave(g, opt, walk.size(), run0);
    return g.res;
}

std::string failure(const Program& p, int run, const RunResult& r) {
    return p.name + ", " + (run < 0 ? "warm-up" : "run") + " " + std::to_string(run + 1) + ": " + r.error;
}

// One line of progress for a run of one program.
void report(int run, const Program& p, const RunResult& r) {
    std::vector<double> row_ms;
    for (const KeySample& k : r.keys)
        if (k.kind == Kind::row && k.ms >= 0) row_ms.push_back(k.ms);
    std::fprintf(stderr,
                 "run %d %-5s: first frame %.2f ms, one-row key to frame median %.3f ms, exit %.2f ms, "
                 "VmHWM %ld KiB\n",
                 run + 1, p.name.c_str(), r.start_ms, median(row_ms), r.exit_ms, r.hwm_kib);
}

// A warm-up, not counted: ours and less started once, one Down, left. It
// gives the floor ours' frames: the first, and the one for a Down.
std::string warm_up(Contenders& c, const std::vector<std::string>& env, const Options& opt, int doc_rows) {
    const std::vector<RunResult> rs = walk_together({&c.ours, &c.less}, env, opt, {Key::down}, doc_rows, 0);
    for (int i = 0; i < 2; ++i)
        if (!rs[i].error.empty()) return failure(i ? c.less : c.ours, -1, rs[i]);
    const KeySample& down = rs[0].keys.at(0);
    c.floor.args = {rs[0].output.substr(0, rs[0].start_bytes), rs[0].output.substr(down.from, down.to - down.from)};
    return {};
}

}  // namespace

std::string run_all(Contenders& c, const std::vector<std::string>& env, const Options& opt, int doc_rows,
                    Records& rec) {
    if (std::string error = warm_up(c, env, opt, doc_rows); !error.empty()) return error;
    std::vector<const Program*> progs = {&c.ours, &c.less};
    std::vector<Record*> records = {&rec.ours, &rec.less};
    if (!c.floor.path.empty()) {
        progs.push_back(&c.floor);
        records.push_back(&rec.floor);
    }
    const std::vector<Key> walk = script();
    for (int run = 0; run < opt.runs; ++run) {
        const std::vector<RunResult> rs = walk_together(progs, env, opt, walk, doc_rows, run);
        for (std::size_t i = 0; i < progs.size(); ++i) {
            if (!rs[i].error.empty()) return failure(*progs[i], run, rs[i]);
            report(run, *progs[i], rs[i]);
            records[i]->walks.push_back(rs[i]);
        }
        // Start-ups alone, the order turning each time.
        for (int s = 0; s < opt.starts; ++s) {
            for (std::size_t j = 0; j < progs.size(); ++j) {
                const std::size_t i = (j + static_cast<std::size_t>(s + run)) % progs.size();
                RunResult r = start_only(*progs[i], env, opt);
                if (!r.error.empty()) return failure(*progs[i], run, r);
                records[i]->starts.push_back(std::move(r));
            }
        }
    }
    return {};
}

}  // namespace vs_less
