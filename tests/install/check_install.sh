#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what lands there.
# Usage: check_install.sh CMAKE BUILD-DIR VERSION [CONFIG]
# Needs groff (Debian's groff-base) for the manual page's lint.
set -u
cmake=$1 build=$2 version=$3 config=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

args=(--install "$build" --prefix "$tmp/prefix")
[ -n "$config" ] && args+=(--config "$config")
"$cmake" "${args[@]}" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "cmake --install failed"; }

bin=$tmp/prefix/bin/quillabentrox-doc
page=$tmp/prefix/share/man/man1/quillabentrox-doc.1
[ -f "$bin" ] || fail "bin/quillabentrox-doc was not installed"
[ -x "$bin" ] || fail "bin/quillabentrox-doc is not executable"
[ -f "$page" ] || fail "share/man/man1/quillabentrox-doc.1 was not installed"

command -v groff >/dev/null || fail "groff is missing (Debian package groff-base)"
lint=$(LC_ALL=C groff -ww -z -man "$page" 2>&1)
status=$?
if [ "$status" != 0 ] || [ -n "$lint" ]; then
  fail "groff -ww -z -man on the page (status $status):
$lint"
fi
# The page's header carries the project's version.
grep -q "^\.TH QUILLABENTROX-DOC 1 .*\"quillabentrox-doc $version\"" "$page" ||
  fail "the page's .TH line does not name version $version"

# The installed program leaves at once, with 0, at the end of its input.
status=0
timeout 10 "$bin" </dev/null >/dev/null || status=$?
[ "$status" = 0 ] || fail "the installed program exited with $status at end of input"
echo "install layout: program and manual page in place, page lints clean"
