#!/usr/bin/env bash
# Builds the Debian package: a Release build in the given directory, then
# `cpack -G DEB`. Prints the path of the .deb on standard output; all else
# goes to standard error.
# Usage: tools/package.sh [build-dir]   (default: build-pkg in the repo)
# Installs the Debian packages it needs with apt-get when they are missing:
# dpkg-dev (dpkg-shlibdeps) and file, which CPack uses to work out Depends.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-pkg}

"$repo/tools/need-packages.sh" cmake g++ make dpkg-dev file

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >&2
cmake --build "$build" -j "$(nproc)" >&2
build=$(cd "$build" && pwd)
rm -f "$build"/quillabentrox-doc_*.deb
(cd "$build" && cpack -G DEB) >&2

debs=("$build"/quillabentrox-doc_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package.sh: expected one quillabentrox-doc_*.deb in $build" >&2
  exit 1
fi
echo "${debs[0]}"
