#!/usr/bin/env bash
# Configures the project with the tests' libraries hidden from CMake, as on
# a machine with only a compiler and CMake: configure must succeed and say
# in one line that the tests are off and that ./test.sh installs what they
# need; the build must then make the program and nothing else.
# Usage: tools/check-configure.sh [cmake arguments...]  (e.g. -DCMAKE_CXX_COMPILER=clang++)
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
repo=$(cd "$(dirname "$0")/.." && pwd)

problems=0
bad() { echo "check-configure: $*" >&2; problems=$((problems + 1)); }

# PkgConfig hidden stands for a machine without pkg-config, which libvterm
# is found through.
for hidden in GTest Vterm PkgConfig "GTest Vterm"; do
  args=()
  for p in $hidden; do args+=("-DCMAKE_DISABLE_FIND_PACKAGE_$p=ON"); done
  dir=$tmp/build-${hidden// /-}
  status=0
  cmake -S "$repo" -B "$dir" "${args[@]}" "$@" >"$dir.out" 2>"$dir.err" || status=$?
  if [ "$status" != 0 ]; then
    bad "configure with $hidden hidden failed (status $status):"
    cat "$dir.out" "$dir.err" >&2
    continue
  fi
  [ ! -s "$dir.err" ] || { bad "configure with $hidden hidden wrote to standard error:"; cat "$dir.err" >&2; }
  lines=$(grep -ci 'tests' "$dir.out" || true)
  said=$(grep -i 'tests' "$dir.out" || true)
  if [ "$lines" != 1 ] || ! grep -q 'Tests are off' <<<"$said" || ! grep -qF './test.sh' <<<"$said"; then
    bad "with $hidden hidden, configure should say in one line that tests are off and that ./test.sh installs what they need; it said:"
    cat "$dir.out" >&2
  else
    echo "with $hidden hidden: $said"
  fi
done

# What `cmake --build` makes there: the program, and the tool that builds
# its document table; no test, no benchmark.
dir=$tmp/build-GTest-Vterm
if [ -f "$dir/CMakeCache.txt" ]; then
  cmake --build "$dir" -j "$(nproc)" >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; bad "the build without tests failed"; }
  (cd "$dir" && find . -path ./CMakeFiles -prune -o -type f -perm -u+x -print | sort) >"$tmp/programs"
  printf '%s\n' ./document/make_doc_table ./viewer/quillabentrox-doc >"$tmp/want"
  if ! cmp -s "$tmp/want" "$tmp/programs"; then
    bad "the build without tests made other programs than the reader:"
    diff "$tmp/want" "$tmp/programs" >&2 || true
  fi
fi

if ((problems)); then
  echo "check-configure: $problems problem(s)" >&2
  exit 1
fi
echo "check-configure: configure and build work without the tests' libraries"
