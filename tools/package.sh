#!/usr/bin/env bash
# Builds the Debian package and the release archive, each from a build of
# its own under the given directory: the package as Debian builds its
# programs (linked against the system's shared libraries, with Debian's
# hardening flags, position independent), the archive from the static
# program that runs anywhere. Prints the path of the .deb, then of the
# .tar.gz, on standard output; all else goes to standard error. Both are
# the same bytes from the same commit wherever it is checked out (the
# source tree's path mapped away, every file given the commit's time).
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
source "$repo/tools/archive.sh"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct 2>/dev/null || stat -c %Y "$repo/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH

# Debian's flags as its packages get them (debhelper passes CPPFLAGS with
# the compiler's flags); dpkg-buildflags maps the source tree's path by
# the directory it runs in.
flag() { (cd "$repo" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cxxflags="$(flag CPPFLAGS) $(flag CXXFLAGS)"
ldflags=$(flag LDFLAGS)
cmake -S "$repo" -B "$build/deb" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=None -DQDOC_STANDALONE=OFF \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
(cd "$repo" && cmake --preset release -B "$build/static") >&2
cmake --build "$build/deb" -j "$(nproc)" >&2
cmake --build "$build/static" -j "$(nproc)" >&2

rm -rf "$build"/quillabentrox-doc_*.deb "$build"/quillabentrox-doc-*.tar.gz "$build/cpack" "$build/repack"
(cd "$build/deb" && cpack -G DEB -B "$build/cpack") >&2
(cd "$build/static" && cpack -G TGZ -B "$build/cpack") >&2

# CPack's packages again, with every file given the commit's time and in
# sorted order: the .deb by dpkg-deb, which takes SOURCE_DATE_EPOCH for
# its own times too.
mkdir -p "$build/repack"
for deb in "$build"/cpack/quillabentrox-doc_*.deb; do
  [ -f "$deb" ] || continue
  dpkg-deb -R "$deb" "$build/repack/deb"
  normalise_tree "$build/repack/deb"
  dpkg-deb --root-owner-group -Zxz --build "$build/repack/deb" "$build/$(basename "$deb")" >&2
done
for tgz in "$build"/cpack/quillabentrox-doc-*.tar.gz; do
  [ -f "$tgz" ] || continue
  mkdir "$build/repack/tgz"
  tar -xzf "$tgz" -C "$build/repack/tgz"
  tar_gz "$build/repack/tgz" "$(basename "$tgz" .tar.gz)" "$build/$(basename "$tgz")"
done

for pattern in 'quillabentrox-doc_*.deb' 'quillabentrox-doc-*.tar.gz'; do
  found=()
  for f in "$build"/$pattern; do [ -f "$f" ] && found+=("$f"); done
  if [ "${#found[@]}" -ne 1 ]; then
    echo "package.sh: expected one $pattern in $build, found ${#found[@]}" >&2
    exit 1
  fi
  echo "${found[0]}"
done
