#!/usr/bin/env bash
# Builds the Debian package and the release archive, each from a build of
# its own under the given directory: the package as Debian builds its
# programs (linked against the system's shared libraries, with Debian's
# hardening flags, position independent), the archive from the static
# program that runs anywhere. Prints the path of the .deb, then of the
# .tar.gz, on standard output; all else goes to standard error.
# Usage: tools/package.sh [build-dir]   (default: build-pkg in the repo)
# Installs the Debian packages it needs with apt-get when they are missing:
# dpkg-dev (dpkg-buildflags, dpkg-shlibdeps) and file, which CPack uses to
# work out Depends.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-pkg}

"$repo/tools/need-packages.sh" cmake g++ make dpkg-dev file
mkdir -p "$build"
build=$(cd "$build" && pwd)

# Debian's flags as its packages get them (debhelper passes CPPFLAGS with
# the compiler's flags); dpkg-buildflags maps the source tree's path by
# the directory it runs in.
flag() { (cd "$repo" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cxxflags="$(flag CPPFLAGS) $(flag CXXFLAGS)"
ldflags=$(flag LDFLAGS)
cmake -S "$repo" -B "$build/deb" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=None -DQDOC_STANDALONE=OFF \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
cmake -S "$repo" -B "$build/static" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release -DQDOC_STANDALONE=ON >&2
cmake --build "$build/deb" -j "$(nproc)" >&2
cmake --build "$build/static" -j "$(nproc)" >&2

rm -f "$build"/quillabentrox-doc_*.deb "$build"/quillabentrox-doc-*.tar.gz
(cd "$build/deb" && cpack -G DEB -B "$build") >&2
(cd "$build/static" && cpack -G TGZ -B "$build") >&2

for pattern in 'quillabentrox-doc_*.deb' 'quillabentrox-doc-*.tar.gz'; do
  found=()
  for f in "$build"/$pattern; do [ -f "$f" ] && found+=("$f"); done
  if [ "${#found[@]}" -ne 1 ]; then
    echo "package.sh: expected one $pattern in $build, found ${#found[@]}" >&2
    exit 1
  fi
  echo "${found[0]}"
done
