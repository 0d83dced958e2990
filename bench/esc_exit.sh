#!/usr/bin/env bash
# How long leaving takes, from the key press to the program's end, in kitty
# and in xterm under Xvfb, side by side in one run: the reader's Esc with the
# kitty keyboard protocol (where the terminal has it), its Esc with legacy
# keys only (--no-kitty-keys: a lone ESC waits 50 ms of quiet), and less's q.
# Each key is typed by xdotool into an interactive bash, which notes the
# time the program ended ($EPOCHREALTIME, no fork); the press is timed
# right before xdotool runs, so its start-up (a few ms, the same for every
# row) is in every figure. Medians over the runs, taken in turns.
# A benchmark, not a test: it prints figures and never fails on them.
# Usage: bench/esc_exit.sh [build-dir, default build-bench] [runs, default 15]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/need-packages.sh kitty xterm xvfb xdotool less python3 cmake g++ make

source "$root/tests/support/checks.sh"

build=${1:-build-bench}
runs=${2:-15}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target quillabentrox-doc >/dev/null
prog=$(cd "$build" && pwd)/viewer/quillabentrox-doc
manual=$(sed -n 's/^QDOC_MANUAL:[A-Z]*=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work" "$build_log"' EXIT
start_xvfb "$work"
pids+=("$xvfb_pid")

echo "PS1='$ '" >"$work/bashrc"
shell=(bash --noprofile --rcfile "$work/bashrc" -i)
# Starts a terminal running the shell; its window, once it has one.
window=
has_window() { window=$(xdotool search --pid "$1" --onlyvisible 2>/dev/null | tail -1) && [ -n "$window" ]; }
open_terminal() {  # name command...: sets window
  local name=$1
  shift
  "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  waits_for "the $name window" has_window "${pids[-1]}" || { echo "no $name window" >&2; exit 1; }
}

# One press: the command typed, time to start, the key pressed; the
# milliseconds from the press to the program's end.
lines_over() { (($(wc -l <"$1") > $2)); }
press() {  # window times-file key command
  local window=$1 times=$2 key=$3 command=$4 before start
  xdotool windowfocus "$window" 2>/dev/null || true
  before=$(wc -l <"$times")
  xdotool type --delay 2 "$command; echo \$EPOCHREALTIME >>$times"
  xdotool key Return
  sleep 0.8
  start=$(date +%s.%N)
  xdotool key "$key"
  WAIT_SECONDS=5 WAIT_STEP=0.01 waits_for "the end" lines_over "$times" "$before" || true
  python3 -c "import sys; print(round((float(sys.argv[1]) - float(sys.argv[2])) * 1000, 1))" \
    "$(tail -1 "$times")" "$start"
}

open_terminal kitty kitty --config NONE -o remember_window_size=no \
  -o initial_window_width=80c -o initial_window_height=25c "${shell[@]}"
kitty_window=$window
open_terminal xterm xterm -geometry 80x25 -e "${shell[@]}"
xterm_window=$window
sleep 1

variants=("reader, kitty keyboard protocol|Escape|$prog"
          "reader, legacy keys (--no-kitty-keys)|Escape|$prog --no-kitty-keys"
          "less, q|q|less $manual")
declare -A figures
for ((i = 0; i < runs; i++)); do
  for terminal in kitty xterm; do
    window=${terminal}_window
    for j in "${!variants[@]}"; do
      IFS='|' read -r name key command <<<"${variants[j]}"
      times=$work/$terminal-$j.times
      touch "$times"
      figures["$terminal|$name"]+="$(press "${!window}" "$times" "$key" "$command") "
    done
  done
done

printf '%-8s %-40s %8s %8s %8s   (ms from the key press to the end, %d runs)\n' terminal program median min max "$runs"
for terminal in kitty xterm; do
  for v in "${variants[@]}"; do
    IFS='|' read -r name _ _ <<<"$v"
    python3 - "$terminal" "$name" ${figures["$terminal|$name"]} <<'PY'
import statistics, sys
terminal, name, values = sys.argv[1], sys.argv[2], [float(v) for v in sys.argv[3:]]
print("%-8s %-40s %8.1f %8.1f %8.1f" % (terminal, name, statistics.median(values), min(values), max(values)))
PY
  done
done
