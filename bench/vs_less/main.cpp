// Side by side with less: runs quillabentrox-doc and `less manual.txt`,
// each in a fresh 80x25 pseudo-terminal, types the same keys into both the
// way xterm would, and prints one table of the bytes each key costs, how
// long each key takes to show its frame, start-up and exit time, peak
// memory and idle CPU, with the ratio ours/less. After the table it prints
// each target the reader is built to with a verdict, "holds" or "MISSED",
// against these figures. A benchmark, run by hand (bench/vs_less/run.sh): the
// verdicts are for the reader of the table, not a test; it exits 0 whenever
// it ran, missed targets or not, 1 when a program failed, 2 on a bad
// command line.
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
//
// The parts: args (command line), session (a program in
// its pseudo-terminal), run (the runs), print (the table).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/vs_less/args.h"
#include "bench/vs_less/print.h"
#include "bench/vs_less/run.h"
#include "bench/vs_less/session.h"

int main(int argc, char** argv) {
    using namespace vs_less;
    const std::optional<Config> cfg = parse_args(argc, argv);
    if (!cfg) return 2;
    if (!cfg->opt.dump.empty()) mkdir(cfg->opt.dump.c_str(), 0755);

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
    if (!watch_child_exits()) return 2;

    Contenders c{{"ours", cfg->ours, {}, Key::esc, 23},
                 {"less", cfg->less, {cfg->manual}, Key::q, 24},
                 {"floor", cfg->floor, {}, Key::q, 23}};
    Records rec;
    const std::string error = run_all(c, env, cfg->opt, static_cast<int>(cfg->doc.size()), rec);
    rmdir(home);
    if (!cfg->opt.dump.empty()) dump_first_runs(cfg->opt.dump, c, rec);
    if (!error.empty()) {
        std::fprintf(stderr, "vs_less: %s\n", error.c_str());
        return 1;
    }
    print_table(cfg->opt, rec, cfg->doc);
    return 0;
}
