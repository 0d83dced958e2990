#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what lands there.
# Usage: check_install.sh CMAKE BUILD-DIR SOURCE-DIR VERSION [CONFIG]
# Needs groff (Debian's groff-base) for the manual page's lint.
set -u
cmake=$1 build=$2 src=$3 version=$4 config=${5:-}
tmp=$(mktemp -d)
# cmake --install writes the list of what it installed into the build
# directory, which is how the README has users uninstall: a test's
# install into a scratch prefix must leave a real install's list alone.
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp -p "$manifest" "$tmp/manifest.kept"
restore_manifest() {
  if [ -f "$tmp/manifest.kept" ]; then cp -p "$tmp/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
}
trap 'restore_manifest; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

args=(--install "$build" --prefix "$tmp/prefix")
[ -n "$config" ] && args+=(--config "$config")
"$cmake" "${args[@]}" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "cmake --install failed"; }

bin=$tmp/prefix/bin/quillabentrox-doc
page=$tmp/prefix/share/man/man1/quillabentrox-doc.1.gz
doc=$tmp/prefix/share/doc/quillabentrox-doc
[ -x "$bin" ] || fail "bin/quillabentrox-doc is not executable"

# A program linked static against glibc (no shared library needed, and
# glibc's start-up inside) carries parts of glibc and of GCC's runtime,
# whose licences must then come with it, as in the release archive.
static_glibc=no
if readelf -h "$bin" >/dev/null 2>&1 && ! readelf -d "$bin" 2>/dev/null | grep -q '(NEEDED)' &&
  grep -qa GLIBC_TUNABLES "$bin"; then
  static_glibc=yes
fi
mapfile -t third_party < <(ls "$src/packaging/third-party")  # every licence there

# Exactly these files: the Debian package's own (copyright, changelog,
# lintian overrides) stay out of a plain install.
(cd "$tmp/prefix" && find . -type f | sort) >"$tmp/files"
{
  printf '%s\n' \
    ./bin/quillabentrox-doc \
    ./share/doc/quillabentrox-doc/LICENSE \
    ./share/doc/quillabentrox-doc/NEWS.md \
    ./share/doc/quillabentrox-doc/README.md \
    ./share/man/man1/quillabentrox-doc.1.gz
  if [ "$static_glibc" = yes ]; then
    for f in "${third_party[@]}"; do echo "./share/doc/quillabentrox-doc/third-party/$f"; done
  fi
} | sort >"$tmp/want"
cmp -s "$tmp/want" "$tmp/files" ||
  fail "the install (of a program static against glibc: $static_glibc) holds other files than it should:
$(diff "$tmp/want" "$tmp/files")"

cmp -s "$src/LICENSE" "$doc/LICENSE" || fail "share/doc/quillabentrox-doc/LICENSE is not the source tree's LICENSE"
cmp -s "$src/NEWS.md" "$doc/NEWS.md" || fail "share/doc/quillabentrox-doc/NEWS.md is not the source tree's NEWS.md"
if [ "$static_glibc" = yes ]; then
  for f in "${third_party[@]}"; do
    cmp -s "$src/packaging/third-party/$f" "$doc/third-party/$f" ||
      fail "share/doc/quillabentrox-doc/third-party/$f is not packaging/third-party/$f"
  done
fi

# --version says where the licence's text is; a plain install puts it
# there, as LICENSE in the documentation directory under the prefix.
version_text=$("$bin" --version </dev/null) || fail "--version failed"
named_dir=$(grep -o 'share/doc/[A-Za-z0-9._-]*' <<<"$version_text" | head -n 1)
[ -n "$named_dir" ] || fail "--version names no share/doc directory for the licence: $version_text"
grep -qw LICENSE <<<"$version_text" || fail "--version does not name LICENSE: $version_text"
[ -f "$tmp/prefix/$named_dir/LICENSE" ] ||
  fail "--version points at $named_dir/LICENSE, which the install does not hold"
# The README is the source tree's without its picture, and every file it
# links to by a relative path is installed beside it.
grep -v '^!\[.*\](.*)$' "$src/README.md" | cat -s >"$tmp/readme"
cmp -s "$tmp/readme" "$doc/README.md" ||
  fail "share/doc/quillabentrox-doc/README.md is not the source tree's README without its picture:
$(diff "$tmp/readme" "$doc/README.md")"
for target in $(grep -o '](\([^)#:]*\))' "$doc/README.md" | sed 's/^](//; s/)$//'); do
  [ -e "$doc/$target" ] || fail "the installed README links to $target, which is not installed beside it"
done
# The installed README is for whoever runs the program: it points at no
# developer script (those are in HACKING.md, which is not installed).
scripts=$(grep -noE '(^|[^A-Za-z0-9_.-])(tools|tests|bench|fuzz|\.ci)/[^ )`]*' "$doc/README.md" || true)
[ -z "$scripts" ] || fail "the installed README points at developer scripts:
$scripts"

# The page is gzip-compressed and, unpacked, the source tree's page but for
# its header, which names the build's version.
gzip -dc "$page" >"$tmp/page" 2>"$tmp/gzip.err" || fail "the manual page is not gzip data: $(cat "$tmp/gzip.err")"
cmp -s <(sed 1d "$src/man/quillabentrox-doc.1") <(sed 1d "$tmp/page") || fail "the installed page is not man/quillabentrox-doc.1"
command -v groff >/dev/null || fail "groff is missing (Debian package groff-base)"
lint=$(LC_ALL=C groff -ww -z -man "$tmp/page" 2>&1)
status=$?
if [ "$status" != 0 ] || [ -n "$lint" ]; then
  fail "groff -ww -z -man on the page (status $status):
$lint"
fi
# The page's header carries the project's version.
head -n 1 "$tmp/page" | grep -qF "\"quillabentrox-doc $version\"" ||
  fail "the page's .TH line does not name version $version"

# Installed with --strip, the program has no symbols and no compilers'
# notes left.
args=(--install "$build" --prefix "$tmp/stripped" --strip)
[ -n "$config" ] && args+=(--config "$config")
"$cmake" "${args[@]}" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "cmake --install --strip failed"; }
sections=$(readelf -S -W "$tmp/stripped/bin/quillabentrox-doc") || fail "readelf cannot read the stripped program"
for s in .symtab .comment .debug_info; do
  if grep -q " \\$s " <<<"$sections"; then fail "the program installed with --strip keeps its $s section"; fi
done

# The installed program leaves at once, with 0, at the end of its input.
status=0
timeout 10 "$bin" </dev/null >/dev/null || status=$?
[ "$status" = 0 ] || fail "the installed program exited with $status at end of input"
echo "install layout: program, gzipped manual page, README, NEWS and licence in place (third-party licences: $static_glibc), page lints clean, --strip strips"
