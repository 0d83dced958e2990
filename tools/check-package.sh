#!/usr/bin/env bash
# Builds the Debian package with tools/package.sh and checks it with
# dpkg-deb: its control fields and the files it holds. Exits non-zero on
# any problem.
# Usage: tools/check-package.sh [build-dir]   (default: a temporary one)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build=${1:-$tmp/build}

deb=$("$repo/tools/package.sh" "$build")

problems=0
bad() { echo "check-package: $*" >&2; problems=$((problems + 1)); }

version=$(sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || bad "no VERSION in project() of CMakeLists.txt"
arch=$(dpkg --print-architecture)

[ "$(basename "$deb")" = "quillabentrox-doc_${version}_${arch}.deb" ] ||
  bad "file name is $(basename "$deb"), not quillabentrox-doc_${version}_${arch}.deb"

field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -I "$deb" >"$tmp/info" || bad "dpkg-deb -I cannot read $deb"
[ "$(field Package)" = quillabentrox-doc ] || bad "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || bad "Version is '$(field Version)', not '$version'"
[ "$(field Architecture)" = "$arch" ] || bad "Architecture is '$(field Architecture)', not '$arch'"
person='^[^<>]+ <[^@<> ]+@[^<> ]+>$'
[[ "$(field Maintainer)" =~ $person ]] ||
  bad "Maintainer is '$(field Maintainer)', not 'Name <address>'"
[ -n "$(field Description)" ] || bad "no Description"
# Depends as dpkg-shlibdeps finds it: libc6 for a program linked against
# the shared C library, nothing for one linked wholly static.
depends=$(field Depends)
mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
if readelf -d "$tmp/root/usr/bin/quillabentrox-doc" 2>/dev/null | grep -q '(NEEDED)'; then
  libc6='(^|[ ,])libc6([ ,(]|$)'
  [[ "$depends" =~ $libc6 ]] || bad "Depends '$depends' does not name libc6 (was dpkg-shlibdeps run?)"
else
  [ -z "$depends" ] || bad "Depends '$depends' for a program that needs no shared library"
fi

# The files: the program, executable, and the manual page; nothing else.
dpkg-deb -c "$deb" >"$tmp/contents" || bad "dpkg-deb -c cannot read $deb"
awk '$1 !~ /^d/ { print $1, $NF }' "$tmp/contents" | sort >"$tmp/files"
printf '%s\n' \
  "-rw-r--r-- ./usr/share/man/man1/quillabentrox-doc.1" \
  "-rwxr-xr-x ./usr/bin/quillabentrox-doc" | sort >"$tmp/want"
if ! cmp -s "$tmp/want" "$tmp/files"; then
  bad "the package holds other files than it should:"
  diff "$tmp/want" "$tmp/files" >&2 || true
fi

# What it holds works: the program leaves at once, with 0, at end of input.
if [ -x "$tmp/root/usr/bin/quillabentrox-doc" ]; then
  status=0
  timeout 10 "$tmp/root/usr/bin/quillabentrox-doc" </dev/null >/dev/null || status=$?
  [ "$status" = 0 ] || bad "the packaged program exits with $status at end of input"
fi

if ((problems)); then
  echo "check-package: $problems problem(s) in $deb" >&2
  exit 1
fi
echo "check-package: $deb is in order"
