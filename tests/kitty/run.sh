#!/usr/bin/env bash
# The reader in kitty, which has the kitty keyboard protocol, under Xvfb,
# its keys typed by xdotool as a user types them, in an interactive bash:
# Esc leaves, Ctrl-C ends it as SIGINT does, Ctrl-Z suspends it and fg
# brings back its screen. After each, and while it is suspended, kitty's
# keyboard flags are those it had before (none pushed) and the terminal's
# modes are as found. An Esc typed before the reader starts still leaves
# it, with no answer of kitty's left for bash; a line typed behind Esc is a
# line for the read after it.
# Usage: tests/kitty/run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

tools/need-packages.sh kitty xvfb xdotool python3 cmake g++ make

source "$root/tests/support/checks.sh"

build_dir=${1:-build-kitty}
build "the reader" cmake -S . -B "$build_dir" -DBUILD_TESTING=OFF
build "the reader" cmake --build "$build_dir" -j "$(nproc)" --target quillabentrox-doc
prog=$(cd "$build_dir" && pwd)/viewer/quillabentrox-doc
work=$(cd "$build_dir" && pwd)/kitty-test
rm -rf "$work"
mkdir -p "$work"
flags="/usr/bin/python3 $root/tests/kitty/key_flags.py"

kitty_pid=
cleanup() {
  [ -n "$kitty_pid" ] && kill "$kitty_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -f "$build_log"
}
trap cleanup EXIT
start_xvfb "$work"

# An interactive bash with job control, no start-up files, in a kitty of
# 80x25 cells that answers remote control on a socket of its own.
sock=unix:$work/kitty.sock
cat >"$work/bashrc" <<'RC'
PS1='$ '
RC
kitty --config NONE -o allow_remote_control=yes -o remember_window_size=no \
  -o initial_window_width=80c -o initial_window_height=25c --listen-on "$sock" \
  bash --noprofile --rcfile "$work/bashrc" -i >"$work/kitty.log" 2>&1 &
kitty_pid=$!
# The cells' text, rows without their trailing blanks (written ones and
# never-written ones read alike).
screen() { kitty @ --to "$sock" get-text 2>/dev/null | sed 's/ *$//'; }
shows() {
  why=$(screen | tail -8)
  screen | grep -q -- "$1"
}
exists() { [ -s "$1" ]; }
window=
find_window() {
  window=$(kitty @ --to "$sock" ls 2>/dev/null |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["platform_window_id"])' 2>/dev/null) || window=
  [ -n "$window" ]
}
check "kitty opens its window" waits_for "a kitty window" find_window
# No window manager: the window is given the focus, and keys go to it
# through XTEST, as from a keyboard.
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
check "bash is up in kitty" waits_for "the prompt" shows '^\$$'
typed() { xdotool type --delay 5 "$1"; xdotool key Return; }
key() { xdotool key "$1"; }
same_modes() {  # before after
  why="stty -g before: $(cat "$1"), after: $(cat "$2")"
  cmp -s "$1" "$2"
}
holds() {  # file want
  why="$1 holds '$(cat "$1" 2>/dev/null)', want '$2'"
  [ "$(cat "$1" 2>/dev/null)" = "$2" ]
}
# The reader is up: its first page shows, and it has had the time to read
# kitty's answer and push its flag (an answer takes well under this).
up() { waits_for "the reader's first page" shows 'Quillabentrox V3.6 Documentation' && sleep 0.5; }

typed "$flags >$work/f0; stty -g >$work/s0"
check "kitty's flags are read" waits_for "$work/f0" exists "$work/f0"
check "kitty has the protocol, no flags pushed" holds "$work/f0" 0

# Esc.
typed "$prog; echo \$? >$work/rc1; stty -g >$work/s1; $flags >$work/f1"
check "Esc: the reader starts" up
key Escape
check "Esc: the reader leaves" waits_for "$work/f1" exists "$work/f1"
check "Esc: exit status 0" holds "$work/rc1" 0
check "Esc: the terminal's modes as found" same_modes "$work/s0" "$work/s1"
check "Esc: kitty's flags popped" holds "$work/f1" 0

# Ctrl-C, which kitty sends as CSI 99;5u: the reader ends by SIGINT, and
# bash, as after any job that SIGINT ends, drops the rest of the line.
typed "$prog; echo not dropped >$work/dropped"
check "Ctrl-C: the reader starts" up
key ctrl+c
typed "echo \$? >$work/rc2; stty -g >$work/s2; $flags >$work/f2"
check "Ctrl-C: the reader ends" waits_for "$work/f2" exists "$work/f2"
check "Ctrl-C: bash dropped the rest of the line" test ! -e "$work/dropped"
check "Ctrl-C: ended by SIGINT (status 130)" holds "$work/rc2" 130
check "Ctrl-C: the terminal's modes as found" same_modes "$work/s0" "$work/s2"
check "Ctrl-C: kitty's flags popped" holds "$work/f2" 0

# Ctrl-Z (CSI 122;5u) suspends it with the flags popped; fg brings back
# the same page, pushed again; Esc then leaves with them popped.
typed "$prog"
check "Ctrl-Z: the reader starts" up
first=$(screen)
moved() { [ "$(screen)" != "$first" ]; }
key Next
check "Ctrl-Z: PageDown moves" waits_for "the second page" moved
sleep 0.3
before=$(screen)
key ctrl+z
check "Ctrl-Z: bash reports the job stopped" waits_for "Stopped" shows 'Stopped'
typed "$flags >$work/f3; fg"
check "Ctrl-Z: kitty's flags popped while it is stopped" waits_for "$work/f3" exists "$work/f3"
check "Ctrl-Z: none pushed" holds "$work/f3" 0
same_page() { why=$(diff <(echo "$before") <(screen) | head -20); [ "$(screen)" = "$before" ]; }
check "fg: the same page back" waits_for "the page before the stop" same_page
sleep 0.5
key Escape
typed "echo \$? >$work/rc3; stty -g >$work/s3; $flags >$work/f4"
check "fg, Esc: the reader leaves" waits_for "$work/f4" exists "$work/f4"
check "fg, Esc: exit status 0" holds "$work/rc3" 0
check "fg, Esc: the terminal's modes as found" same_modes "$work/s0" "$work/s3"
check "fg, Esc: kitty's flags popped" holds "$work/f4" 0

# Esc and a line behind it, arriving together (as typed while the reader
# is busy): read gets the line at once, its Enter a line's end.
typed "$prog; read x; echo \"got=[\$x]\" >$work/read6"
check "read behind Esc: the reader starts" up
kitty @ --to "$sock" send-text '\x1b[27uxhi\r'
check "read behind Esc: read has the line" waits_for "$work/read6" exists "$work/read6"
check "read behind Esc: the line as typed" holds "$work/read6" "got=[hi]"


# Esc pressed while bash still runs what comes before the reader: it waits
# in the input queue when kitty answers the query, and still leaves; bash
# then reads nothing kitty answered (a leftover would run ahead of the
# command typed next, which would then fail).
typed "sleep 0.5; $prog; echo \$? >$work/rc5"
sleep 0.1
key Escape
check "early Esc: the reader leaves" waits_for "$work/rc5" exists "$work/rc5"
check "early Esc: exit status 0" holds "$work/rc5" 0
typed "echo clean >$work/clean5; stty -g >$work/s5; $flags >$work/f5"
check "early Esc: bash's next line has no answer in it" waits_for "$work/clean5" exists "$work/clean5"
check "early Esc: kitty's flags are read" waits_for "$work/f5" exists "$work/f5"
check "early Esc: the terminal's modes as found" same_modes "$work/s0" "$work/s5"
check "early Esc: kitty's flags popped" holds "$work/f5" 0

summary
