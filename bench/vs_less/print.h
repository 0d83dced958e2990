// What it writes out: the table of figures and its verdicts on
// stdout, and with --dump the first run's raw output of each program.
#pragma once

#include <string>
#include <vector>

#include "bench/vs_less/args.h"
#include "bench/vs_less/run.h"

namespace vs_less {

// The figures pooled over the runs, ours beside less with the ratio; the
// floor's, when it ran; then each target and whether these figures meet it.
void print_table(const Options& opt, const Records& rec, const std::vector<std::string>& doc);

// DIR/NAME.out: every byte the program wrote in its first run;
// DIR/NAME.frames: the same split by key, one a line, control bytes shown
// as ^X; DIR/NAME.smaps: its memory map just before leaving.
void dump_first_runs(const std::string& dir, const Contenders& c, const Records& rec);

}  // namespace vs_less
