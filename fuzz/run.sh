#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each on a copy of its seed corpus.
# Usage: fuzz/run.sh [build-dir] [seconds-per-target]
# Exits non-zero when a target finds anything (crash, sanitizer report,
# broken check, leak, timeout) or does not build; the reproducer is left in
# <build-dir>/fuzz-findings/<target>/ and the log beside it.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz}
seconds=${2:-60}
case $seconds in '' | *[!0-9]*) echo "seconds-per-target must be a whole number: $seconds" >&2; exit 2 ;; esac
cxx=${CXX:-clang++}

# clang and its runtimes (libFuzzer, the sanitizers).
"$src/tools/need-packages.sh" cmake make clang libclang-rt-14-dev libvterm-dev pkg-config

cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DQDOC_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target keys_fuzz viewer_fuzz

build=$(cd "$build" && pwd)
# Workers side by side (libFuzzer's fork mode), one a core up to four, so
# the time given explores that many times the inputs. A slow unit or one
# that runs out of memory is a finding there too, as it is in one process.
workers=${QDOC_FUZZ_WORKERS:-$(nproc)}
((workers > 4)) && workers=4
((workers < 1)) && workers=1
status=0
for target in keys_fuzz viewer_fuzz; do
  corpus_name=${target%_fuzz}
  work="$build/fuzz-work/$target"
  findings="$build/fuzz-findings/$target"
  rm -rf "$work" "$findings"
  mkdir -p "$work/corpus" "$findings"
  # A copy: what the run adds to it never reaches the committed seeds.
  cp -R "$src/fuzz/corpus/$corpus_name/." "$work/corpus/"
  log="$findings/$target.log"
  echo "== $target: ${seconds}s on $(ls "$work/corpus" | wc -l) seeds, $workers worker(s)"
  # The dictionary: the forms terminals send, whole, for the mutations to
  # splice in (the kitty keyboard protocol's keys and answers among them).
  if (cd "$work" && "$build/fuzz/$target" -fork="$workers" -ignore_timeouts=0 -ignore_ooms=0 -max_len=4096 -timeout=25 -rss_limit_mb=2048 \
        -dict="$src/fuzz/terminal.dict" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
        corpus >"$log" 2>&1); then
    # The last progress line: executions so far, coverage, the rate.
    grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true
  else
    status=1
    echo "!! $target found something; log: $log" >&2
    tail -n 60 "$log" >&2
    ls -l "$findings" >&2
  fi
  # libFuzzer can exit 0 with an artifact left behind (e.g. a slow unit).
  if ls "$findings" | grep -qv '\.log$'; then
    status=1
    echo "!! $target left artifacts in $findings" >&2
  fi
done
exit "$status"
