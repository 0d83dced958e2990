#!/usr/bin/env bash
# Takes docs/screenshot.png: the reader in an 80x25 xterm on a virtual X
# display (Xvfb), after PgDn and Down twice; then Esc ends it.
# Usage: tools/screenshot.sh [build-dir]   (default: build-shot in the repo)
# Installs the Debian packages it needs with apt-get when they are missing.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-shot}
out=$repo/docs/screenshot.png

"$repo/tools/need-packages.sh" cmake g++ make xterm xvfb xdotool imagemagick fonts-dejavu-core

cmake -S "$repo" -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillabentrox-doc >/dev/null
prog=$build/viewer/quillabentrox-doc

work=$(mktemp -d)
xvfb_pid=
xterm_pid=
cleanup() {
  if [ -n "$xterm_pid" ]; then kill "$xterm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

# The child notes xterm's text window and, at the end, the reader's exit status.
# shellcheck disable=SC2016  # expanded by the child's sh
xterm -geometry 80x25 -fa 'DejaVu Sans Mono' -fs 12 -bg black -fg gray90 +sb -b 4 \
  -title quillabentrox-doc \
  -e sh -c 'echo "$WINDOWID" > "$1/window"; "$2"; echo $? > "$1/status"' sh "$work" "$prog" \
  2>"$work/xterm.log" &
xterm_pid=$!
for _ in $(seq 100); do [ -s "$work/window" ] && break; sleep 0.1; done
[ -s "$work/window" ] || { echo "xterm did not start:" >&2; cat "$work/xterm.log" >&2; exit 1; }
win=$(cat "$work/window")

sleep 1  # the first frame
xdotool mousemove --window "$win" 20 20
xdotool windowfocus --sync "$win"
for key in Next Down Down; do
  xdotool key "$key"
  sleep 0.3
done
sleep 0.5
mkdir -p "$(dirname "$out")"
# ImageMagick's import, by its full path: only the real one will do.
/usr/bin/import -window "$win" "png:$out"

xdotool key Escape
for _ in $(seq 50); do [ -s "$work/status" ] && break; sleep 0.1; done
status=$(cat "$work/status" 2>/dev/null || echo none)
wait "$xterm_pid" 2>/dev/null || true
xterm_pid=
if [ "$status" != 0 ]; then
  echo "The reader did not leave with status 0 after Esc (status: $status)" >&2
  exit 1
fi
echo "$out"
