#!/usr/bin/env bash
# Replays inputs of the key decoder's fuzz target under clang's source
# coverage and shows which lines and branches of console/escape/keys.cpp ran.
# Usage: fuzz/coverage.sh [build-dir] [input-dir...]
# The inputs default to the committed seeds; give also the corpus a run of
# fuzz/run.sh grew (<its build-dir>/fuzz-work/keys_fuzz/corpus) to see what
# the fuzzing reached. Prints the file's summary, then every line that no
# input ran and every branch taken one way only.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-fuzz-coverage}
shift || true
inputs=("$@")
((${#inputs[@]})) || inputs=("$src/fuzz/corpus/keys")
cxx=${CXX:-clang++}

"$src/tools/need-packages.sh" cmake make clang libclang-rt-14-dev libvterm-dev pkg-config llvm

flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DQDOC_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "${QDOC_BUILD_JOBS:-2}" --target keys_fuzz >/dev/null
build=$(cd "$build" && pwd)

profiles="$build/coverage"
rm -rf "$profiles"
mkdir -p "$profiles"
# -runs=0: each input runs once, nothing is mutated.
LLVM_PROFILE_FILE="$profiles/keys-%p.profraw" "$build/fuzz/keys_fuzz" -runs=0 "${inputs[@]}" >"$profiles/run.log" 2>&1
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/keys.profdata"

file="$src/console/escape/keys.cpp"
cov=(-instr-profile="$profiles/keys.profdata" "$build/fuzz/keys_fuzz")
llvm-cov report "${cov[@]}" "$file"
echo "-- lines no input ran, and branches taken one way only:"
llvm-cov show "${cov[@]}" -show-branches=count "$file" |
  awk '/^ *[0-9]+\| *0\|/ { print; next }
       /Branch \(/ && /(True: 0,|False: 0\])/ { print }'
