#!/usr/bin/env bash
# The time a page move and a one-row move take in QDOC.COM under DOSBox at
# a fixed cycle count (3000 a millisecond, DOSBox's own default for real
# mode): runs of many moves against a run of none, timed by the wall clock,
# which a fixed-cycle DOSBox keeps in step with its emulated time.
# Usage: bench/dos_page_move.sh [dos-build-dir] [cycles] (after tests/dos/run.sh built it)
set -euo pipefail
cd "$(dirname "$0")/.."
dos=${1:-build-dos}
cycles=${2:-3000}
work=$(cd "$dos" && pwd)/dosbox-bench
rm -rf "$work"
mkdir -p "$work"
cp "$dos/viewer/QDOC.COM" "$work/"
repeat() {  # format times
  local i
  for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done
}
moves=200
printf '\033' >"$work/NONE.TXT"
# PageDown then PageUp: each repaints the whole text area.
{ repeat '\0Q\0I' $((moves / 2)); printf '\033'; } | xargs -0 printf >"$work/PAGE.TXT"
# Down then Up from row 1: each one block move and one row.
{ repeat '\0P\0H' $((moves / 2)); printf '\033'; } | xargs -0 printf >"$work/ROW.TXT"
run() {  # keys-file: milliseconds of a DOSBox session that runs it
  cat >"$work/bench.conf" <<CONF
[cpu]
core=normal
cycles=fixed $cycles
[autoexec]
mount c "$work"
c:
QDOC < $1
exit
CONF
  local start
  start=$(date +%s%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$work/bench.conf" -noconsole >/dev/null 2>&1
  echo $((($(date +%s%N) - start) / 1000000))
}
declare -A ms
for what in NONE PAGE ROW; do
  times=()
  for _ in 1 2 3; do times+=("$(run $what.TXT)"); done
  ms[$what]=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
done
echo "DOSBox at cycles=fixed $cycles, median of 3 runs of $moves moves each:"
awk -v n="${ms[NONE]}" -v p="${ms[PAGE]}" -v r="${ms[ROW]}" -v m=$moves 'BEGIN {
  printf "  page move (PageDown, PageUp): %.2f ms\n", (p - n) / m
  printf "  one-row move (Down, Up):      %.2f ms\n", (r - n) / m
}'
