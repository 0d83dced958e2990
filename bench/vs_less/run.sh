#!/usr/bin/env bash
# quillabentrox-doc side by side with less: bytes, latency, start-up, memory.
# Builds the reader and the benchmark if needed (Release), installs less
# with apt-get when it is missing, and runs the driver, which prints one
# table and a verdict on each target. A benchmark, not a test: a missed
# target is printed, never failed; it exits non-zero only when it could not run.
# Usage: bench/vs_less/run.sh [build-dir, from the repository root; default build]
#                         [driver options, e.g. --runs 9 --dump /tmp/frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

tools/need-packages.sh less

build=${1:-build}
shift || true
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$type" != Release ]; then
  echo "Note: $build is a '${type:-no type}' build; the figures are for Release builds." >&2
fi
cmake --build "$build" -j "$(nproc)" --target quillabentrox-doc vs_less pty_floor >/dev/null

# less with its default options and the path of the manual the build
# compiled in (QDOC_MANUAL may name another); ours takes none.
manual=$(sed -n 's/^QDOC_MANUAL:[A-Z]*=//p' "$build/CMakeCache.txt")
exec "$build/bench/vs_less/vs_less" "$build/viewer/quillabentrox-doc" "$manual" \
  --less "$(command -v less)" --floor "$build/bench/pty_floor" "$@"
