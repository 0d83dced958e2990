#!/usr/bin/env bash
# Makes every release file of the commit checked out, into dist/, each
# named with the version (cmake/version.cmake) and its system, and
# SHA256SUMS over them. The same commit gives the same bytes wherever it is
# checked out: every file takes the commit's time (SOURCE_DATE_EPOCH), the
# source tree's path is mapped away, archives list their names sorted and
# owned by root. tools/check-release.sh checks all of that.
# Usage: tools/release.sh [build-dir]   (default: build-release in the repo)
# Installs the Debian packages the builds need when they are missing.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=${1:-$repo/build-release}
dist=$repo/dist

tools/need-packages.sh cmake g++ make dpkg-dev file zip gzip g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 mingw-w64-common g++-multilib binutils emscripten nodejs
git rev-parse --git-dir >/dev/null 2>&1 || { echo "release.sh: needs the git repository (git archive)" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: uncommitted changes: the files are named .dirty and the source archive leaves them out" >&2
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
source tools/archive.sh
mkdir -p "$build"
build=$(cd "$build" && pwd)
step() { echo "release.sh: $*" >&2; }

# The programs: the Unix archive and the Debian package (tools/package.sh),
# then the Windows, DOS and web builds from their presets.
step "the Unix archive and the Debian package"
packages=$(tools/package.sh "$build/unix")
for host in windows dos web; do
  step "the $host build"
  cmake --preset "$host" -B "$build/$host" >"$build/$host.log" 2>&1 &&
    cmake --build "$build/$host" -j "$(nproc)" >>"$build/$host.log" 2>&1 ||
    { cat "$build/$host.log" >&2; exit 1; }
done

version=$(cat "$build/unix/static/packaging/version")
for host in windows dos web; do
  [ "$(cat "$build/$host/packaging/version")" = "$version" ] ||
    { echo "release.sh: the $host build says version $(cat "$build/$host/packaging/version"), not $version" >&2; exit 1; }
done
name=quillabentrox-doc-$version
rm -rf "$dist" "$build/stage"
mkdir -p "$dist" "$build/stage"
stage=$build/stage
fill() {  # IN OUT: the text with @VERSION@ and @DATE@ filled in
  sed "s/@VERSION@/$version/g; s/@DATE@/$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)/g" "$1" >"$2"
}

cp "$(sed -n 1p <<<"$packages")" "$(sed -n 2p <<<"$packages")" "$dist/"

# Windows: the program and its texts, CRLF, in one folder.
step "the Windows zip"
win=$stage/windows/$name-windows-x86_64
mkdir -p "$win/third-party"
x86_64-w64-mingw32-strip -o "$win/quillabentrox-doc.exe" "$build/windows/viewer/quillabentrox-doc.exe"
fill packaging/windows/README.txt "$stage/README.txt"
crlf "$stage/README.txt" "$win/README.txt"
crlf NEWS.md "$win/NEWS.txt"
crlf LICENSE "$win/LICENSE.txt"
crlf packaging/windows/NOTICE.txt "$win/third-party/NOTICE.txt"
crlf packaging/third-party/GPL-3 "$win/third-party/GPL-3.txt"
crlf packaging/third-party/GCC-exception-3.1 "$win/third-party/GCC-exception-3.1.txt"
crlf /usr/share/doc/mingw-w64-common/copyright "$win/third-party/mingw-w64.txt"
zip_tree "$stage/windows" "$dist/$name-windows-x86_64.zip"

# DOS: a FreeDOS package (APPINFO, BIN, DOC), 8.3 names, CRLF, code page 437.
step "the DOS zip"
dos=$stage/dos
mkdir -p "$dos/APPINFO" "$dos/BIN" "$dos/DOC/QDOC"
cp "$build/dos/viewer/QDOC.COM" "$dos/BIN/QDOC.COM"
for f in APPINFO/QDOC.LSM DOC/QDOC/README.TXT; do
  fill "packaging/dos/$(basename "$f")" "$stage/$(basename "$f")"
  iconv -f UTF-8 -t CP437 "$stage/$(basename "$f")" >"$stage/$(basename "$f").437"
  crlf "$stage/$(basename "$f").437" "$dos/$f"
done
crlf LICENSE "$dos/DOC/QDOC/LICENSE.TXT"
zip_tree "$dos" "$dist/$name-dos.zip"

step "the web page"
cp "$build/web/viewer/index.html" "$dist/$name-web.html"

step "the source archive"
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$dist/$name-src.tar.gz"

for f in "$dist"/*; do touch -d "@$SOURCE_DATE_EPOCH" "$f"; done
(cd "$dist" && sha256sum -- * >SHA256SUMS && touch -d "@$SOURCE_DATE_EPOCH" SHA256SUMS)
step "made, in $dist:"
(cd "$dist" && ls -l) >&2
