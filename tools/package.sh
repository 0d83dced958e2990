#!/usr/bin/env bash
# Builds the Debian package and the release archive: a Release build in the
# given directory, then `cpack -G DEB` and `cpack -G TGZ`. Prints the path
# of the .deb, then of the .tar.gz, on standard output; all else goes to
# standard error.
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
rm -f "$build"/quillabentrox-doc_*.deb "$build"/quillabentrox-doc-*.tar.gz
(cd "$build" && cpack -G DEB && cpack -G TGZ) >&2

for pattern in 'quillabentrox-doc_*.deb' 'quillabentrox-doc-*.tar.gz'; do
  found=()
  for f in "$build"/$pattern; do [ -f "$f" ] && found+=("$f"); done
  if [ "${#found[@]}" -ne 1 ]; then
    echo "package.sh: expected one $pattern in $build, found ${#found[@]}" >&2
    exit 1
  fi
  echo "${found[0]}"
done
