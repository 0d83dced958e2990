#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what lands there.
# Usage: check_install.sh CMAKE BUILD-DIR SOURCE-DIR VERSION [CONFIG]
# Needs groff (Debian's groff-base) for the manual page's lint.
set -u
cmake=$1 build=$2 src=$3 version=$4 config=${5:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

args=(--install "$build" --prefix "$tmp/prefix")
[ -n "$config" ] && args+=(--config "$config")
"$cmake" "${args[@]}" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "cmake --install failed"; }

# Exactly these files: the Debian package's own (copyright, changelog,
# lintian overrides) stay out of a plain install.
(cd "$tmp/prefix" && find . -type f | sort) >"$tmp/files"
printf '%s\n' \
  ./bin/quillabentrox-doc \
  ./share/doc/quillabentrox-doc/LICENSE \
  ./share/doc/quillabentrox-doc/README.md \
  ./share/man/man1/quillabentrox-doc.1.gz | sort >"$tmp/want"
cmp -s "$tmp/want" "$tmp/files" ||
  fail "the install holds other files than it should:
$(diff "$tmp/want" "$tmp/files")"

bin=$tmp/prefix/bin/quillabentrox-doc
page=$tmp/prefix/share/man/man1/quillabentrox-doc.1.gz
doc=$tmp/prefix/share/doc/quillabentrox-doc
[ -x "$bin" ] || fail "bin/quillabentrox-doc is not executable"
cmp -s "$src/LICENSE" "$doc/LICENSE" || fail "share/doc/quillabentrox-doc/LICENSE is not the source tree's LICENSE"
# The README is the source tree's without its picture, and every file it
# links to by a relative path is installed beside it.
grep -v '^!\[.*\](.*)$' "$src/README.md" | cat -s >"$tmp/readme"
cmp -s "$tmp/readme" "$doc/README.md" ||
  fail "share/doc/quillabentrox-doc/README.md is not the source tree's README without its picture:
$(diff "$tmp/readme" "$doc/README.md")"
for target in $(grep -o '](\([^)#:]*\))' "$doc/README.md" | sed 's/^](//; s/)$//'); do
  [ -e "$doc/$target" ] || fail "the installed README links to $target, which is not installed beside it"
done

# The page is gzip-compressed and, unpacked, the source tree's page.
gzip -dc "$page" >"$tmp/page" 2>"$tmp/gzip.err" || fail "the manual page is not gzip data: $(cat "$tmp/gzip.err")"
cmp -s "$src/man/quillabentrox-doc.1" "$tmp/page" || fail "the installed page is not man/quillabentrox-doc.1"
command -v groff >/dev/null || fail "groff is missing (Debian package groff-base)"
lint=$(LC_ALL=C groff -ww -z -man "$tmp/page" 2>&1)
status=$?
if [ "$status" != 0 ] || [ -n "$lint" ]; then
  fail "groff -ww -z -man on the page (status $status):
$lint"
fi
# The page's header carries the project's version.
grep -q "^\.TH QUILLABENTROX-DOC 1 .*\"quillabentrox-doc $version\"" "$tmp/page" ||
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
echo "install layout: program, gzipped manual page, README and licence in place, page lints clean, --strip strips"
