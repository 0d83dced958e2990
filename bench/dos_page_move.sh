#!/usr/bin/env bash
# The time QDOC.COM takes for a page move and a one-row move, each drawn
# before the next key comes, under DOSBox at fixed cycle counts: the tests'
# KEYFEED.COM types each key only when the reader waits for one (after it
# has drawn the frame before), as a person types after seeing the screen.
# Each figure is a run of many moves less a run of none, timed by the wall
# clock (which a fixed-cycle DOSBox keeps in step with its emulated time),
# median of three.
# Usage: bench/dos_page_move.sh [dos-build-dir] [moves] [cycles...]
# (after tests/dos/run.sh, which builds QDOC.COM and the tools)
set -euo pipefail
cd "$(dirname "$0")/.."
dos=${1:-build-dos}
moves=${2:-200}
shift 2 || shift $#
cycle_counts=("$@")
((${#cycle_counts[@]})) || cycle_counts=(1000 3000 8000)
work=$(cd "$dos" && pwd)/dosbox-bench
rm -rf "$work"
mkdir -p "$work"
cp "$dos/viewer/QDOC.COM" "$dos/tool/KEYFEED.COM" "$work/"
# KEYFEED's keys: PageDown then PageUp (each repaints the whole text area),
# Down then Up from the first row (each a block move and one row).
declare -A keys=([none]=x [page]="np$((moves / 2))x" [row]="du$((moves / 2))x")
run() {  # cycles keys: milliseconds of a DOSBox session that runs the reader on them
  cat >"$work/bench.conf" <<CONF
[cpu]
core=normal
cycles=fixed $1
[autoexec]
mount c "$work"
c:
KEYFEED $2
QDOC
exit
CONF
  local start
  start=$(date +%s%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 dosbox -conf "$work/bench.conf" -noconsole >/dev/null 2>&1
  echo $((($(date +%s%N) - start) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
echo "QDOC.COM in DOSBox, each key typed when the reader waits; ms a move, median of 3 runs of $moves moves less a run of none:"
printf '| cycles | page move | one-row move | page move, 70 Hz frames | one-row move, 70 Hz frames |\n|---|---|---|---|---|\n'
for cycles in "${cycle_counts[@]}"; do
  declare -A ms=()
  for what in none page row; do
    times=()
    for _ in 1 2 3; do times+=("$(run "$cycles" "${keys[$what]}")"); done
    ms[$what]=$(median "${times[@]}")
  done
  awk -v c="$cycles" -v n="${ms[none]}" -v p="${ms[page]}" -v r="${ms[row]}" -v m="$moves" 'BEGIN {
    pm = (p - n) / m; rm = (r - n) / m; frame = 1000 / 70
    printf "| %d | %.2f ms | %.2f ms | %.2f | %.2f |\n", c, pm, rm, pm / frame, rm / frame
  }'
done
