// The runs themselves: every program walked through the same keys
// together, then started alone for the start-up and exit figures.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/vs_less/args.h"
#include "bench/vs_less/keys.h"
#include "bench/vs_less/session.h"

namespace vs_less {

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
    std::string smaps;   // /proc/PID/smaps just before leaving, with --dump
};

// Everything measured of one program: each run's walk, and the starts alone.
struct Record {
    std::vector<RunResult> walks, starts;
};

struct Contenders {
    Program ours, less, floor;  // floor.path empty: no floor
};

struct Records {
    Record ours, less, floor;
};

// The warm-up (which gives the floor ours' frames), then opt.runs runs,
// each the walk and opt.starts start-ups of every program, a line of
// progress each on stderr. Returns what went wrong, naming the program and
// the run; empty when every run went through. What was measured before a
// failure is kept in rec.
std::string run_all(Contenders& c, const std::vector<std::string>& env, const Options& opt, int doc_rows,
                    Records& rec);

}  // namespace vs_less
