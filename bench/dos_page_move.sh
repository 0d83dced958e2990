#!/usr/bin/env bash
# The cycles QDOC.COM takes for a drawn page move and one-row move, counted
# exactly: under DOSBox with cputype=pentium_slow and fixed cycles the time
# stamp counter counts emulated cycles, and the bench's CYCFEED.COM types
# each key only when the reader waits for one (after it has drawn the frame
# before, as a person types after seeing the screen) and counts from the
# key to the reader's next wait: the key path, the model and the drawing.
# Each figure is the median over the moves of its kind, with the fewest
# and most beside it, and the 70 Hz text mode's frames it takes at 1,000
# cycles a millisecond.
# Usage: bench/dos_page_move.sh [dos-build-dir] [moves] [git-revision]
# (after building QDOC.COM in dos-build-dir); with a git revision, that
# revision's QDOC.COM is built too (in dos-build-dir/before) and its
# figures are printed beside. QDOC_BENCH_CYCLES sets the fixed cycle
# counts (default 1000 3000): the counts do not depend on them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dos=${1:-build-dos}
moves=${2:-200}
before_rev=${3:-}
read -r -a cycle_counts <<<"${QDOC_BENCH_CYCLES:-1000 3000}"

tools/need-packages.sh dosbox g++-multilib binutils cmake >/dev/null
dos=$(cd "$dos" && pwd)
cmake -S bench/dos -B "$dos/bench-tool" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/dos.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dos/bench-tool" >/dev/null

builds=("$dos/viewer/QDOC.COM")
names=(now)
if [[ -n $before_rev ]]; then
  # The revision's own tree, built beside this one.
  tree=$dos/before/src
  rm -rf "$dos/before"
  mkdir -p "$tree"
  git archive "$before_rev" | tar -x -C "$tree"
  cmake -S "$tree" -B "$dos/before/build" -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/dos.cmake" >/dev/null 2>&1
  cmake --build "$dos/before/build" -j2 >/dev/null 2>&1
  builds+=("$dos/before/build/viewer/QDOC.COM")
  names+=("$(git rev-parse --short "$before_rev")")
fi

half=$((moves / 2))
# The keys, and each one's kind: z (changes nothing: the key path alone),
# then PageDown and PageUp (each repaints the whole text area), then Down
# and Up from the first row (each a block move and one row), then Esc.
keys="z20np${half}du${half}x"
kinds=()
for ((i = 0; i < 20; i++)); do kinds+=(z); done
for ((i = 0; i < half; i++)); do kinds+=(PageDown PageUp); done
for ((i = 0; i < half; i++)); do kinds+=(Down Up); done

work=$dos/dosbox-bench
counts() {  # QDOC.COM cycles: one count a key, in the order typed
  rm -rf "$work"
  mkdir -p "$work"
  cp "$1" "$work/QDOC.COM"
  cp "$dos/bench-tool/CYCFEED.COM" "$work/"
  cat >"$work/bench.conf" <<CONF
[cpu]
core=normal
cputype=pentium_slow
cycles=fixed $2
[autoexec]
mount c "$work"
c:
CYCFEED $keys
QDOC
CYCFEED /W CYC.BIN
exit
CONF
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 dosbox -conf "$work/bench.conf" -noconsole >/dev/null 2>&1
  od -An -v -tu4 "$work/CYC.BIN" | tr -s ' ' '\n' | grep .
}
# kind: median (fewest-most) of its keys' counts, from the counts on input
summary() {
  paste <(printf '%s\n' "${kinds[@]}") - | awk -v want="$1" '$1 == want { print $2 }' | sort -n |
    awk '{ v[++n] = $1 } END {
      if (n == 0 || v[1] == 0) { print "none"; exit }
      printf "%d (%d-%d)", v[int((n + 1) / 2)], v[1], v[n]
    }'
}

echo "QDOC.COM in DOSBox (cputype=pentium_slow, core=normal), cycles from a key typed to the reader's next wait;"
echo "median over the keys of each kind (fewest-most), $half of each move and 20 z; frames of 70 Hz at 1,000 cycles a ms:"
header="| fixed cycles | key |"
rule="|---|---|"
for name in "${names[@]}"; do
  header+=" $name | $name, frames |"
  rule+="---|---|"
done
echo "$header"
echo "$rule"
for cycles in "${cycle_counts[@]}"; do
  declare -A cells=()
  for b in "${!builds[@]}"; do
    all=$(counts "${builds[b]}" "$cycles")
    for kind in PageDown PageUp Down Up z; do
      s=$(summary "$kind" <<<"$all")
      frames=$(awk -v s="${s%% *}" 'BEGIN { printf "%.2f", s / (1000 / 70) / 1000 }')
      cells[$kind]+=" $s | $frames |"
    done
  done
  for kind in PageDown PageUp Down Up z; do
    label=$kind
    [[ $kind == z ]] && label="z (changes nothing)"
    echo "| $cycles | $label |${cells[$kind]}"
  done
  unset cells
done
