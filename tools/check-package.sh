#!/usr/bin/env bash
# Builds the Debian package and the release archive with tools/package.sh
# and checks both: the package's control fields, its files, lintian's
# verdict (no tag but the overrides, even pedantic and informational ones)
# and hardening-check's (PIE, stack protector, relro, immediate binding);
# the archive's files, its static program and the licences it carries, and
# that unpacked under a prefix its program runs and its manual page
# renders; and that each holds its licence where --version says it is. Prints what lintian and hardening-check say. Exits non-zero on
# any problem.
# Usage: tools/check-package.sh [build-dir]   (default: a temporary one)
#        tools/check-package.sh DEB TGZ VERSION  (packages already made, as by tools/release.sh)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$repo/tools/need-packages.sh" lintian devscripts man-db groff-base
if [ $# = 3 ]; then
  deb=$1 tgz=$2 version=$3
else
  build=${1:-$tmp/build}
  packages=$("$repo/tools/package.sh" "$build")
  deb=$(sed -n 1p <<<"$packages")
  tgz=$(sed -n 2p <<<"$packages")
  version=$(cat "$build/static/packaging/version")
fi

problems=0
bad() { echo "check-package: $*" >&2; problems=$((problems + 1)); }

[ -n "$version" ] || bad "no version"
arch=$(dpkg --print-architecture)

# The program, run from where a package put it, leaves at once with 0 at
# the end of its input.
runs() {
  local status=0
  timeout 10 "$1" </dev/null >/dev/null || status=$?
  [ "$status" = 0 ] || bad "$2: the program exits with $status at end of input"
}

# --version names the documentation directory and the file that holds the
# licence's text there: the package (its root given) must hold that file.
licence_where_version_says() {  # program root file what
  local text dir
  text=$(timeout 10 "$1" --version </dev/null) || { bad "$4: --version failed"; return; }
  dir=$(grep -o 'share/doc/[A-Za-z0-9._-]*' <<<"$text" | head -n 1)
  if [ -z "$dir" ] || ! grep -qw "$3" <<<"$text"; then
    bad "$4: --version does not name share/doc/... and $3: $text"
  elif [ ! -f "$2/$dir/$3" ]; then
    bad "$4: --version points at $dir/$3, which it does not hold"
  fi
}

# A file compressed as gzip -9n: no file name, no time stamp in the header.
gzip_n() {
  local header
  header=$(od -An -tu1 -N8 "$1" | tr -s ' ')
  read -r m1 m2 method flags t1 t2 t3 t4 <<<"$header"
  [ "$m1 $m2 $method" = "31 139 8" ] || { bad "$2 is not gzip-compressed"; return; }
  (((flags & 8) == 0)) || bad "$2 keeps a file name in its gzip header (not gzip -n)"
  [ "$t1$t2$t3$t4" = 0000 ] || bad "$2 keeps a time stamp in its gzip header (not gzip -n)"
}

# The regular files of a listing (tar -tv or dpkg-deb -c): mode and path.
files_of() { awk '$1 !~ /^d/ { print $1, $NF }' | sort; }
same_files() {  # want-file got-file what
  if ! cmp -s "$1" "$2"; then
    bad "$3 holds other files than it should:"
    diff "$1" "$2" >&2 || true
  fi
}

## The Debian package

[ "$(basename "$deb")" = "quillabentrox-doc_${version}_${arch}.deb" ] ||
  bad "file name is $(basename "$deb"), not quillabentrox-doc_${version}_${arch}.deb"

field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -I "$deb" >"$tmp/info" || bad "dpkg-deb -I cannot read $deb"
[ "$(field Package)" = quillabentrox-doc ] || bad "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || bad "Version is '$(field Version)', not '$version'"
[ "$(field Architecture)" = "$arch" ] || bad "Architecture is '$(field Architecture)', not '$arch'"
[ "$(field Section)" = text ] || bad "Section is '$(field Section)', not text"
person='^[^<>]+ <[^@<> ]+@[^<> ]+>$'
[[ "$(field Maintainer)" =~ $person ]] ||
  bad "Maintainer is '$(field Maintainer)', not 'Name <address>'"
[ -n "$(field Description)" ] || bad "no Description"

mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root"
doc=$tmp/root/usr/share/doc/quillabentrox-doc
overrides=$tmp/root/usr/share/lintian/overrides/quillabentrox-doc

# Depends as dpkg-shlibdeps finds it: libc6 for a program linked against
# the shared C library, nothing for one linked wholly static, which alone
# carries lintian's override for a static program.
depends=$(field Depends)
static_override=no
grep -q '^quillabentrox-doc: statically-linked-binary ' "$overrides" 2>/dev/null && static_override=yes
if readelf -d "$tmp/root/usr/bin/quillabentrox-doc" 2>/dev/null | grep -q '(NEEDED)'; then
  libc6='(^|[ ,])libc6([ ,(]|$)'
  [[ "$depends" =~ $libc6 ]] || bad "Depends '$depends' does not name libc6 (was dpkg-shlibdeps run?)"
  [ "$static_override" = no ] || bad "a dynamic program with lintian's override for a static one"
else
  [ -z "$depends" ] || bad "Depends '$depends' for a program that needs no shared library"
  [ "$static_override" = yes ] || bad "a static program without lintian's override saying why"
fi

# The files: the program, its manual page, Debian's copyright file and
# changelog, lintian's overrides; nothing else.
dpkg-deb -c "$deb" >"$tmp/contents" || bad "dpkg-deb -c cannot read $deb"
files_of <"$tmp/contents" >"$tmp/files"
printf '%s\n' \
  "-rwxr-xr-x ./usr/bin/quillabentrox-doc" \
  "-rw-r--r-- ./usr/share/man/man1/quillabentrox-doc.1.gz" \
  "-rw-r--r-- ./usr/share/doc/quillabentrox-doc/copyright" \
  "-rw-r--r-- ./usr/share/doc/quillabentrox-doc/changelog.gz" \
  "-rw-r--r-- ./usr/share/lintian/overrides/quillabentrox-doc" | sort >"$tmp/want"
same_files "$tmp/want" "$tmp/files" "the package"

[ -x "$tmp/root/usr/bin/quillabentrox-doc" ] && runs "$tmp/root/usr/bin/quillabentrox-doc" "the package"
[ -x "$tmp/root/usr/bin/quillabentrox-doc" ] &&
  licence_where_version_says "$tmp/root/usr/bin/quillabentrox-doc" "$tmp/root/usr" copyright "the package"
for gz in "$tmp/root/usr/share/man/man1/quillabentrox-doc.1.gz" "$doc/changelog.gz"; do
  [ -f "$gz" ] && gzip_n "$gz" "${gz#"$tmp/root"}"
done

# The changelog's newest entry is this version's (the release's, for a
# build after or before it: 1.0.0 for 1.0.0+3.g<commit>).
if [ -f "$doc/changelog.gz" ]; then
  gzip -dc "$doc/changelog.gz" >"$tmp/changelog"
  logged=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>&1) || true
  [ "$logged" = "${version%%[+~]*}" ] || bad "the changelog's newest entry is for '$logged', not ${version%%[+~]*}"
fi
# The copyright file carries LICENSE's notice word for word.
if [ -f "$doc/copyright" ]; then
  sed -n '/^License: Expat$/,/^$/p' "$doc/copyright" | sed '1d; s/^ //; s/^\.$//' >"$tmp/notice"
  sed -n '/^Permission is hereby granted/,$p' "$repo/LICENSE" >"$tmp/license"
  cmp -s "$tmp/license" "$tmp/notice" || bad "the copyright file's Expat licence is not LICENSE's notice"
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$repo/LICENSE")" "$doc/copyright" ||
    bad "the copyright file's Copyright field is not LICENSE's"
fi

# Both programs stripped of the compilers' notes as well as of symbols.
program=$tmp/root/usr/bin/quillabentrox-doc
if readelf -S -W "$program" | grep -qE ' \.(comment|symtab) '; then
  bad "the package's program keeps a .comment or .symtab section"
fi

# lintian, pedantic and informational tags too: an error or a warning
# fails it (--fail-on), and so does any other tag not overridden. The
# verdict comes from a run without --show-overrides, with which lintian
# 2.116 fails on the overridden tags as well; a second run shows them.
status=0
lintian --pedantic -I --display-info --fail-on error,warning "$deb" \
  >"$tmp/lintian" 2>"$tmp/lintian.err" || status=$?
lintian --pedantic -I --show-overrides --fail-on none "$deb" >"$tmp/lintian.all" 2>/dev/null || true
echo "lintian --pedantic -I --show-overrides $(basename "$deb"):" >&2
sed 's/^/  /' "$tmp/lintian.all" >&2
if [ "$status" != 0 ]; then
  bad "lintian fails the package (status $status):"
  grep -v 'running with root privileges' "$tmp/lintian.err" >&2 || true
fi
if grep -q '^[EWIPX]: ' "$tmp/lintian"; then
  bad "lintian shows tags beyond the overrides: $(grep -c '^[EWIPX]: ' "$tmp/lintian")"
fi

# Debian's hardening: every item the toolchain can give says yes.
hardening-check "$program" >"$tmp/hardening" 2>&1 || true
echo "hardening-check on the package's program:" >&2
sed 's/^/  /' "$tmp/hardening" >&2
for item in "Position Independent Executable" "Stack protected" "Read-only relocations" "Immediate binding"; do
  grep -q "^ $item: yes" "$tmp/hardening" || bad "hardening-check does not say yes to: $item"
done

## The release archive

top=quillabentrox-doc-$version-$(uname -s | tr A-Z a-z)-$(uname -m)
[ "$(basename "$tgz")" = "$top.tar.gz" ] || bad "the archive is $(basename "$tgz"), not $top.tar.gz"
top=$(basename "$tgz" .tar.gz)
tar -tvzf "$tgz" >"$tmp/archive" || bad "tar cannot list $tgz"
files_of <"$tmp/archive" >"$tmp/files"
third=$top/share/doc/quillabentrox-doc/third-party
printf '%s\n' \
  "-rwxr-xr-x $top/bin/quillabentrox-doc" \
  "-rw-r--r-- $top/share/man/man1/quillabentrox-doc.1.gz" \
  "-rw-r--r-- $top/share/doc/quillabentrox-doc/README.md" \
  "-rw-r--r-- $top/share/doc/quillabentrox-doc/NEWS.md" \
  "-rw-r--r-- $top/share/doc/quillabentrox-doc/LICENSE" \
  "-rw-r--r-- $third/NOTICE" \
  "-rw-r--r-- $third/LGPL-2.1" \
  "-rw-r--r-- $third/GPL-3" \
  "-rw-r--r-- $third/GCC-exception-3.1" | sort >"$tmp/want"
same_files "$tmp/want" "$tmp/files" "the archive"
echo "the archive $(basename "$tgz"):" >&2
sed 's/^/  /' "$tmp/archive" >&2

# Unpacked under a prefix, as the README says.
prefix=$tmp/prefix
mkdir "$prefix"
tar -xzf "$tgz" -C "$prefix" --strip-components=1 || bad "tar cannot unpack $tgz"
[ -x "$prefix/bin/quillabentrox-doc" ] && runs "$prefix/bin/quillabentrox-doc" "the archive"
cmp -s "$repo/LICENSE" "$prefix/share/doc/quillabentrox-doc/LICENSE" || bad "the archive's LICENSE is not the repository's"
cmp -s "$repo/NEWS.md" "$prefix/share/doc/quillabentrox-doc/NEWS.md" || bad "the archive's NEWS.md is not the repository's"
[ -x "$prefix/bin/quillabentrox-doc" ] &&
  licence_where_version_says "$prefix/bin/quillabentrox-doc" "$prefix" LICENSE "the archive"
# Its program is the static one, and carries the licences of what that
# links in: glibc's LGPL and GCC's GPL with the runtime library exception.
if readelf -d "$prefix/bin/quillabentrox-doc" 2>/dev/null | grep -q '(NEEDED)'; then
  bad "the archive's program needs shared libraries; it should be linked static"
fi
if readelf -S -W "$prefix/bin/quillabentrox-doc" | grep -qE ' \.(comment|symtab) '; then
  bad "the archive's program keeps a .comment or .symtab section"
fi
licences=$prefix/share/doc/quillabentrox-doc/third-party
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$licences/LGPL-2.1" 2>/dev/null &&
  grep -q 'Version 2.1, February 1999' "$licences/LGPL-2.1" || bad "the archive's LGPL-2.1 is not the LGPL 2.1"
grep -q 'Version 3, 29 June 2007' "$licences/GPL-3" 2>/dev/null || bad "the archive's GPL-3 is not the GPL 3"
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$licences/GCC-exception-3.1" 2>/dev/null ||
  bad "the archive's GCC-exception-3.1 is not the runtime library exception"
for name in glibc libstdc++ libgcc LGPL-2.1 GPL-3 GCC-exception-3.1; do
  grep -qF "$name" "$licences/NOTICE" 2>/dev/null || bad "the archive's third-party/NOTICE does not name $name"
done
# The README links only to files the archive has beside it.
readme=$prefix/share/doc/quillabentrox-doc/README.md
for target in $(grep -o '](\([^)#:]*\))' "$readme" | sed 's/^](//; s/)$//'); do
  [ -e "$(dirname "$readme")/$target" ] || bad "the archive's README links to $target, which the archive lacks"
done
page=$prefix/share/man/man1/quillabentrox-doc.1.gz
[ -f "$page" ] && gzip_n "$page" "the archive's manual page"
# man finds the page by the prefix's layout and renders it without a warning.
status=0
MANWIDTH=80 man --warnings -M "$prefix/share/man" quillabentrox-doc >"$tmp/page" 2>"$tmp/page.err" || status=$?
if [ "$status" != 0 ] || [ -s "$tmp/page.err" ]; then
  bad "man quillabentrox-doc from the archive (status $status):"
  cat "$tmp/page.err" >&2
fi
grep -q 'quillabentrox-doc - read the Quillabentrox V3.6 user manual' "$tmp/page" ||
  bad "the archive's manual page renders without its NAME line"

if ((problems)); then
  echo "check-package: $problems problem(s) in $deb and $tgz" >&2
  exit 1
fi
echo "check-package: $deb and $tgz are in order"
