// Pools each program's runs into its figures and prints them as
// one markdown table, the floor's figures and the verdicts on the targets.
#include "bench/vs_less/print.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "bench/vs_less/stats.h"

namespace vs_less {
namespace {

// Every run's figures of one program: per key pooled over all runs, per
// run one value each.
struct Pooled {
    // Indexed by Kind. ms[i] can be shorter than bytes[i], since a key with a negative time adds
    // its bytes but no time.
    std::vector<double> bytes[KIND_COUNT], ms[KIND_COUNT];
    std::vector<double> start_ms, exit_ms, hwm, cpu, wakeups, key_cpu_us;
    std::vector<double> over;    // one-row moves: bytes over the new row's text
    std::vector<double> all_ms;  // every key's time, whatever its kind
    int keys_a_run[KIND_COUNT] = {};

    // Walks feed every figure, the extra starts only the start-up and exit times.
    Pooled(const Record& rec, const std::vector<std::string>& doc) {
        for (const RunResult& r : rec.walks) add(r, doc);
        for (const RunResult& r : rec.starts) add_start(r);
    }

    // Shared by both sorts of run: five walks and eight starts on record give 13 start times.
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
            // Rows count from 1 and 0 means that no single row came in, as in View::step. A window
            // of 23 rows moving from top 1 to 2 brings in row 24, which is doc[23]; 92 bytes for a
            // row of 80 count as 12 over.
            if (k.new_row > 0)
                over.push_back(static_cast<double>(k.bytes) -
                               static_cast<double>(doc[static_cast<std::size_t>(k.new_row) - 1].size()));
        }
        // Overwrites instead of adding up, so the heading shows the keys of one walk, not of all.
        // This holds for every run because each walk types the same keys.
        std::copy(std::begin(count), std::end(count), keys_a_run);
        add_start(r);
        hwm.push_back(static_cast<double>(r.hwm_kib));
        cpu.push_back(r.idle_cpu_ms);
        wakeups.push_back(static_cast<double>(r.idle_wakeups));
        key_cpu_us.push_back(r.walk_cpu_us_per_key);
    }
};

std::string fmt(double v, int decimals, const char* none = "no output") {
    if (std::isnan(v)) return none;
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// A dash stands where there is no quotient to give, such as when less's figure is 0.
std::string ratio(double a, double b) {
    if (std::isnan(a) || std::isnan(b) || b == 0) return "-";
    char s[64];
    std::snprintf(s, sizeof s, "%.2f", a / b);
    return s;
}

void line(const std::string& name, double a, double b, int dec) {
    std::printf("| %s | %s | %s | %s |\n", name.c_str(), fmt(a, dec).c_str(), fmt(b, dec).c_str(),
                ratio(a, b).c_str());
}

void print_heading(const Options& opt, const Pooled& o, const Pooled& l) {
    std::printf("%d runs, keys typed into each program in turn, in 80x25 pseudo-terminals, a frame ending\n"
                "after %d ms of quiet; "
                "keys a run: ",
                opt.runs, opt.quiet_ms);
    // The counts can differ although the keys are the same, because the windows differ in height.
    // Over 600 rows, 25 PgDn from the top take a 23-row window to row 576 of a possible 578, all
    // page moves; a 24-row window is at its last top, 577, after 24, so the 25th is a no-op.
    for (int k = 0; k < KIND_COUNT; ++k)
        std::printf("%s%s %d (less %d)", k ? ", " : "", KIND_NAME[k], o.keys_a_run[k], l.keys_a_run[k]);
    std::printf(".\nBytes and key-to-frame times pooled over the runs; start and exit the median of %zu starts,\n"
                "memory and CPU of the runs. Times in ms, memory in KiB; ratio = ours / less.\n\n",
                o.start_ms.size());
}

void print_figures(const Options& opt, const Pooled& o, const Pooled& l) {
    std::printf("| figure | ours | less | ratio |\n|---|---|---|---|\n");
    for (int k = 0; k < KIND_COUNT; ++k) {
        const std::string n = KIND_NAME[k];
        line(n + ": bytes, median", median(o.bytes[k]), median(l.bytes[k]), 0);
        line(n + ": key to frame, median", median(o.ms[k]), median(l.ms[k]), 3);
        line(n + ": key to frame, p99", percentile(o.ms[k], 99), percentile(l.ms[k], 99), 3);
    }
    const std::string idle = fmt(opt.idle_ms / 1000.0, 0) + " idle seconds";
    line("CPU time per key over the walk (schedstat, us)", median(o.key_cpu_us), median(l.key_cpu_us), 1);
    line("start to first frame", median(o.start_ms), median(l.start_ms), 2);
    line("leaving key to exit", median(o.exit_ms), median(l.exit_ms), 2);
    line("peak resident memory (VmHWM)", median(o.hwm), median(l.hwm), 0);
    line("CPU time over " + idle + " (utime+stime)", median(o.cpu), median(l.cpu), 0);
    line("wake-ups over " + idle + " (context switches)", median(o.wakeups), median(l.wakeups), 0);
}

void print_floor(const Pooled& o, const Pooled& l, const Pooled& f) {
    const double fs = median(f.start_ms), st0 = median(o.start_ms), st1 = median(l.start_ms);
    std::printf("\nThe floor (pty_floor: writes ours' first frame, answers every key with ours' frame for a\n"
                "Down, no work, linked statically): start to first frame %.2f ms (%.2fx less's; above it\n"
                "ours %.2f, less %.2f, %sx); key to frame median %.3f ms, p99 %.3f; CPU per key %.1f us;\n"
                "exit %.2f ms.\n",
                fs, fs / st1, st0 - fs, st1 - fs, ratio(st0 - fs, st1 - fs).c_str(), median(f.all_ms),
                percentile(f.all_ms, 99), median(f.key_cpu_us), median(f.exit_ms));
}

// The targets the reader is built to, each with whether these figures meet
// it; a verdict only, the exit status does not depend on it.
void print_targets(const Options& opt, const Pooled& o, const Pooled& l) {
    auto verdict = [](bool ok) { return ok ? "holds" : "MISSED"; };
    // Compares a with share * b instead of testing the quotient, so a zero b needs no special
    // case. A NaN on either side compares false and reads MISSED.
    auto at_most = [&](const char* what, double a, double b, double share) {
        std::printf("- %s: %sx -> %s\n", what, ratio(a, b).c_str(), verdict(a <= share * b));
    };
    std::printf("\nTargets:\n");
    const int page = static_cast<int>(Kind::page), jump = static_cast<int>(Kind::jump);
    at_most("page moves at most 0.9x less's bytes", median(o.bytes[page]), median(l.bytes[page]), 0.9);
    at_most("jumps at most 0.9x less's bytes", median(o.bytes[jump]), median(l.bytes[jump]), 0.9);
    // The worst move decides, not the median: a single one at 25 bytes over misses the target,
    // while exactly 24 still holds.
    std::printf("- one-row moves at most the new row's text + 24 bytes: over it by median %s, worst %s -> %s\n",
                fmt(median(o.over), 0).c_str(), fmt(max_of(o.over), 0).c_str(), verdict(max_of(o.over) <= 24));
    for (int k = 0; k < KIND_COUNT; ++k) {
        if (k == static_cast<int>(Kind::noop)) continue;  // ours writes nothing: no frame to time
        const std::string what = std::string(KIND_NAME[k]) + ": key to frame median no slower than less's";
        at_most(what.c_str(), median(o.ms[k]), median(l.ms[k]), 1);
    }
    at_most("start to first frame at most half of less's", median(o.start_ms), median(l.start_ms), 0.5);
    at_most("peak memory at most half of less's", median(o.hwm), median(l.hwm), 0.5);
    // One run with any CPU time is enough to miss; the wake-ups are printed but do not enter the
    // verdict.
    std::printf("- idle CPU zero: at most %s ms and %s wake-ups in %d runs -> %s\n", fmt(max_of(o.cpu), 0).c_str(),
                fmt(max_of(o.wakeups), 0).c_str(), opt.runs, verdict(max_of(o.cpu) == 0));
}

// Writes control bytes in caret form, so ESC (27) becomes "^[" and a newline "^J", which keeps
// each frame on one line of the dump. The range excludes to and is cut at the end of the output.
std::string shown(const std::string& out, std::size_t from, std::size_t to) {
    std::string t;
    for (std::size_t i = from; i < to && i < out.size(); ++i) {
        // Where char is signed, a byte above 127 would be negative and pass for a control byte;
        // unsigned, it goes through unchanged and UTF-8 text survives.
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 32 || c == 127) {
            t += '^';
            t += static_cast<char>(c == 127 ? '?' : c + 64);
        } else {
            t += static_cast<char>(c);
        }
    }
    return t;
}

void dump(const std::string& base, const RunResult& r) {
    std::ofstream(base + ".out", std::ios::binary) << r.output;
    std::ofstream(base + ".smaps", std::ios::binary) << r.smaps;
    std::ofstream f(base + ".frames", std::ios::binary);
    // The first start_bytes of the output are the first frame; each key's from and to are offsets
    // into that same string.
    f << "start " << r.start_bytes << " bytes: " << shown(r.output, 0, r.start_bytes) << '\n';
    for (const KeySample& k : r.keys)
        f << KIND_NAME[static_cast<int>(k.kind)] << ' ' << key_name(k.key) << ' ' << k.bytes
          << " bytes: " << shown(r.output, k.from, k.to) << '\n';
}

}  // namespace

// doc must be the manual the runs walked over, since pooling looks up rows in it by their number.
// The floor is pooled only if it has walks.
void print_table(const Options& opt, const Records& rec, const std::vector<std::string>& doc) {
    const Pooled o(rec.ours, doc), l(rec.less, doc);
    print_heading(opt, o, l);
    print_figures(opt, o, l);
    if (!rec.floor.walks.empty()) print_floor(o, l, Pooled(rec.floor, doc));
    print_targets(opt, o, l);
}

void dump_first_runs(const std::string& dir, const Contenders& c, const Records& rec) {
    // Pointers, so the records with their whole output are not copied.
    const std::pair<const Program*, const Record*> all[] = {{&c.ours, &rec.ours}, {&c.less, &rec.less},
                                                            {&c.floor, &rec.floor}};
    // A program without a walk, such as a floor that was not asked for, leaves no files. main
    // calls this before it looks at the error, so a walk recorded ahead of a failure is still
    // dumped.
    for (const auto& [p, r] : all)
        if (!r->walks.empty()) dump(dir + "/" + p->name, r->walks.front());
}

}  // namespace vs_less
