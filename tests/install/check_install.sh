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
for f in README.md LICENSE; do
  cmp -s "$src/$f" "$doc/$f" || fail "share/doc/quillabentrox-doc/$f is not the source tree's $f"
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

# The installed program leaves at once, with 0, at the end of its input.
status=0
timeout 10 "$bin" </dev/null >/dev/null || status=$?
[ "$status" = 0 ] || fail "the installed program exited with $status at end of input"
echo "install layout: program, gzipped manual page, README and licence in place, page lints clean"
