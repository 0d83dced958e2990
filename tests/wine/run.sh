#!/usr/bin/env bash
# The Windows build under wine in tmux panes, beside the Unix build: the start
# screen and its colours, every navigation key, the clamps, the ways out, old
# text around the frame; through drive.exe, a program on the same console,
# the console's QuickEdit, a write-only output handle, a window scrolled back
# on Ctrl-L and a resize, and piped keys with the frame on the console; keys
# typed behind Esc run by cmd, a key that gives no code among them, Ctrl-L
# drawing the frame again over stray output, and piped input and output
# byte for byte against the Unix build.
# Usage: tests/wine/run.sh [windows-build-dir] [unix-build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

tools/need-packages.sh g++-mingw-w64-x86-64-posix wine wine64 tmux cmake g++ make

win=${1:-build-win}
unix=${2:-build-wine-unix}
echo "Cross-building in $win, and the Unix build in $unix" >&2
cmake --preset windows -B "$win" >/dev/null
cmake --build "$win" -j "$(nproc)" >/dev/null
cmake -S . -B "$unix" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$unix" -j "$(nproc)" --target quillabentrox-doc >/dev/null
exe=$(cd "$win" && pwd)/viewer/quillabentrox-doc.exe
native=$(cd "$unix" && pwd)/viewer/quillabentrox-doc

# A wine of its own: its own prefix, no display (wine then draws its
# console on the terminal it runs in), no add-on installers.
export WINEPREFIX=$(cd "$win" && pwd)/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
work=$(cd "$win" && pwd)/wine-test
rm -rf "$work"
mkdir -p "$work"

sock=qdoc-wine-$$
tmx() { env -u TMUX tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  exec 3>&- 4>&-
  tmx kill-server 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

source "$root/tests/support/checks.sh"
WAIT_STEP=0.02  # a screen is read back in a few milliseconds

# --- The program file ---------------------------------------------------
pe=$(x86_64-w64-mingw32-objdump -p "$exe")
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$pe" | sort | tr '\n' ' ')
is_static_console_exe() {
  why="$dlls"
  grep -q 'Magic.*PE32+' <<<"$pe" && grep -q 'Subsystem.*Windows CUI' <<<"$pe" &&
    [ "$dlls" = "KERNEL32.dll msvcrt.dll " ]
}
check "a 64-bit console program needing only KERNEL32 and msvcrt" is_static_console_exe

# The first start makes the prefix (several seconds); a server that stays
# up keeps every later start short (one already up for the prefix, which
# makes this fail, does as well).
mkdir -p "$WINEPREFIX"
wineserver -p || true
wineboot -i >/dev/null 2>&1 || true

# --- Expected screens ---------------------------------------------------
# The manual the Windows build compiled in (QDOC_MANUAL may name another).
manual_file=$(sed -n 's/^QDOC_MANUAL:[A-Z]*=//p' "$win/CMakeCache.txt")
mapfile -t manual <"$manual_file"
title=$(sed -n 's/.*TITLE_TEXT = "\(.*\)";.*/\1/p' viewer/viewer.h)
help=$(sed -n 's/.*KEY_HELP_TEXT = "\(.*\)";.*/\1/p' viewer/viewer.h)
last_top=$((${#manual[@]} - 22))
rstrip() { local s=$1; printf '%s\n' "${s%"${s##*[! ]}"}"; }
frame_rows() {  # top first last: rows first..last of the frame at top
  local top=$1 r
  for ((r = $2; r <= $3; r++)); do
    if ((r == 1)); then rstrip "$title"
    elif ((r == 25)); then rstrip "$help"
    else rstrip "   ${manual[top + r - 3]}"
    fi
  done
}
frame() { frame_rows "$1" 1 25; }
blank() { local r; for ((r = 0; r < $1; r++)); do echo; done; }

# --- Panes --------------------------------------------------------------
start() {  # name cols rows command: runs it in a pane of its own, noting
           # the terminal's modes before and after, and its exit status.
           # The pane's shell catches Ctrl-C, so it outlives a program that
           # Ctrl-C ends, while the program gets the default action.
  local name=$1 cols=$2 rows=$3 cmd=$4 f=$work/$1
  tmx new-session -d -s "$name" -x "$cols" -y "$rows" \
    "trap : INT; stty -g >'$f.stty0'; $cmd; echo \$? >'$f.rc0'; stty -g >'$f.stty1'; mv '$f.rc0' '$f.rc'; exec sleep 3600"
}
screen() { tmx capture-pane -p -t "$1"; }
cursor() { tmx display -p -t "$1" '#{cursor_x},#{cursor_y}'; }
pane_is() {  # name want where: the pane shows want, the cursor at where
  local got
  got=$(screen "$1")
  [ "$got" = "$2" ] && [ "$(cursor "$1")" = "$3" ] && return 0
  why="pane $1, cursor $(cursor "$1") (want $3):"$'\n'$(diff <(echo "$2") <(echo "$got") | head -12)
  return 1
}
shows() { waits_for "the screen wanted" pane_is "$@"; }  # name want where
has_line() {  # name text
  screen "$1" | grep -qx -- "$2" && return 0
  why=$(screen "$1")
  return 1
}
line_shown() { waits_for "pane $1 showing the line '$2'" has_line "$@"; }  # name text
# A key that cannot move shows nothing, so a screen that stays proves
# nothing by itself. Stray output written over the pane, then Ctrl-L: the
# frame comes back only once the reader has taken every key before it,
# and it must be the frame at top. A plain key with another key already
# waiting takes that key's first code as its second, so a key sent next
# must wait for this.
settled() {  # name top
  printf '\e[H\e[2Jstray output' >"$(tmx display -p -t "$1" '#{pane_tty}')"
  line_shown "$1" 'stray output' || return 1
  send ctrl-l "$1"
  shows "$1" "$(frame "$2")" 0,24
}
ended() {  # name status: the program left with that status, the modes as they were
  waits_for "pane $1 ending" test -e "$work/$1.rc" || return 1
  why="pane $1: status $(cat "$work/$1.rc") (want $2)"
  [ "$(cat "$work/$1.rc")" = "$2" ] || return 1
  why="pane $1: terminal modes changed"
  cmp -s "$work/$1.stty0" "$work/$1.stty1"
}
# The colour numbers of a pane row's leading SGR sequences.
leading_sgr() {  # name row
  tmx capture-pane -p -e -t "$1" -S "$(($2 - 1))" -E "$(($2 - 1))" |
    sed -E 's/^((\x1b\[[0-9;]*m)*).*/\1/; s/\x1b\[//g; s/m/;/g'
}
# The bars' colours, read from where the viewer names them, as SGR codes.
read -r bar_fg bar_bg < <(sed -nE 's/^constexpr std::int16_t BAR_FG = ([0-9]+), BAR_BG = ([0-9]+);.*/\1 \2/p' viewer/viewer.h)
bar_fg_sgr=$((bar_fg < 8 ? 30 + bar_fg : 82 + bar_fg)) bar_bg_sgr=$((40 + bar_bg))
bar_colours() {  # name row: the bars' colours
  local sgr=";$(leading_sgr "$1" "$2")"
  why="row $2 begins with SGR [$sgr], want $bar_fg_sgr and $bar_bg_sgr"
  [[ $sgr == *";$bar_fg_sgr;"* && $sgr == *";$bar_bg_sgr;"* ]]
}
default_colours() {  # name row: light gray on black is the console's normal
  local line
  line=$(tmx capture-pane -p -e -t "$1" -S "$(($2 - 1))" -E "$(($2 - 1))")
  why="row $2 has colour codes: $(cat -v <<<"$line")"
  [[ $line != *$'\e['* ]]
}

# Keys as tmux types them into each: wine reads Home and End only in
# their ESC [ H and ESC [ F forms.
send() {  # key pane...
  local key=$1 p
  shift
  for p in "$@"; do
    case $key in
      home) [ "$p" = unix ] && tmx send-keys -t "$p" Home || tmx send-keys -t "$p" -l $'\e[H' ;;
      end) [ "$p" = unix ] && tmx send-keys -t "$p" End || tmx send-keys -t "$p" -l $'\e[F' ;;
      pgdn) tmx send-keys -t "$p" NPage ;;
      pgup) tmx send-keys -t "$p" PPage ;;
      up) tmx send-keys -t "$p" Up ;;
      down) tmx send-keys -t "$p" Down ;;
      down3) tmx send-keys -t "$p" Down Down Down ;;
      x) tmx send-keys -t "$p" -l x ;;
      f1) tmx send-keys -t "$p" F1 ;;
      esc) tmx send-keys -t "$p" Escape ;;
      ctrl-c) tmx send-keys -t "$p" C-c ;;
      ctrl-l) tmx send-keys -t "$p" C-l ;;
    esac
  done
}

# --- The start screen ---------------------------------------------------
start win 80 25 "wine '$exe'"
start unix 80 25 "'$native'"
check "start screen under wine" shows win "$(frame 1)" 0,24
check "start screen of the Unix build" shows unix "$(frame 1)" 0,24
check "title bar in the bars' colours" bar_colours win 1
check "key-help bar in the bars' colours" bar_colours win 25
check "text rows in the console's normal colours" default_colours win 3

# --- Every navigation key, against the Unix build ------------------------
# Key and the top row it leads to. Keys that cannot move come in runs
# before a move, so a stray move would show in the move's result.
steps=(
  "pgdn 24" "pgdn 47" "down 48" "down 49" "up 48" "pgup 25" "pgup 2" "pgup 1"
  "up 1" "pgup 1" "home 1" "x 1" "f1 1" "down 2" "up 1"
  "end $last_top" "down $last_top" "pgdn $last_top" "end $last_top" "up $((last_top - 1))" "down $last_top"
  "pgup $((last_top - 23))" "home 1" "down3 4" "up 3" "end $last_top" "home 1"
)
top=1
for step in "${steps[@]}"; do
  set -- $step
  send "$1" win unix
  if [ "$2" = "$top" ]; then
    check "$1 stays at top $2 under wine" settled win "$2"
    check "$1 stays at top $2 in the Unix build" settled unix "$2"
  else
    check "$1 to top $2 under wine" shows win "$(frame "$2")" 0,24
    check "$1 to top $2 in the Unix build" shows unix "$(frame "$2")" 0,24
  fi
  top=$2
done
check "both panes alike after the walk" test "$(screen win)" = "$(screen unix)"

# --- Esc: a blank screen, exit 0, the terminal as it was -----------------
send esc win unix
check "Esc under wine: blank screen, cursor home" shows win "$(blank 25)" 0,0
check "Esc under wine: exit 0, modes restored" ended win 0
check "Esc in the Unix build: the same" shows unix "$(blank 25)" 0,0
check "Esc in the Unix build: exit 0" ended unix 0

# --- Ctrl-C: the console handed back, the frame kept --------------------
# Wine passes on the low byte of STATUS_CONTROL_C_EXIT (0xC000013A).
start win-int 80 25 "wine '$exe'"
start unix-int 80 25 "'$native'"
check "Ctrl-C run starts" shows win-int "$(frame 1)" 0,24
shows unix-int "$(frame 1)" 0,24 || true
send pgdn win-int unix-int
check "Ctrl-C run pages down" shows win-int "$(frame 24)" 0,24
shows unix-int "$(frame 24)" 0,24 || true
send ctrl-c win-int unix-int
kept=$(frame_rows 24 2 25; echo)
check "Ctrl-C under wine: frame kept, cursor on the line below" shows win-int "$kept" 0,24
check "Ctrl-C under wine: ends as a Ctrl-C ends a console program" ended win-int 58
check "Ctrl-C in the Unix build: the same screen" shows unix-int "$kept" 0,24
check "Ctrl-C in the Unix build: ended by SIGINT" ended unix-int 130

# --- Windows of other sizes ----------------------------------------------
# The notice as the Unix build shows it in a window of the same size.
start win-small 79 25 "wine '$exe'"
start unix-small 79 25 "'$native'"
notice_up() { [ "$(screen "$1" | grep -c 'window')" -ge 2 ]; }
notice_shown() { waits_for "the notice in pane $1" notice_up "$1"; }  # name: the Unix build's
check "the Unix build shows the notice in a 79x25 window" notice_shown unix-small
check "a 79x25 window gets the notice" shows win-small "$(screen unix-small)" "$(cursor unix-small)"
send esc unix-small
send esc win-small
check "leaving the notice: blank, exit 0" shows win-small "$(blank 25)" 0,0
check "leaving the notice: status 0" ended win-small 0
start win-large 100 30 "wine '$exe'"
check "a 100x30 window: the frame at the top-left, the rest blank" shows win-large "$(frame 1; blank 5)" 0,24
send end win-large
check "a 100x30 window: End" shows win-large "$(frame "$last_top"; blank 5)" 0,24
send esc win-large
check "a 100x30 window: Esc" ended win-large 0
# Over old text, as in the default 120x30 console of Windows: nothing of
# it shows beside or below the frame, and Esc leaves the window blank.
old_text="i=0; while [ \$i -lt 40 ]; do printf 'old text %097d\\n' \$i; i=\$((i + 1)); done"
start win-old 110 30 "$old_text; wine '$exe'"
check "old text in a 110x30 window: the frame, the rest blank" shows win-old "$(frame 1; blank 5)" 0,24
send esc win-old
check "old text in a 110x30 window: Esc leaves it all blank" shows win-old "$(blank 30)" 0,0
check "old text in a 110x30 window: exit 0" ended win-old 0

# --- The console as a parent hands it over -------------------------------
# drive.exe starts the reader on this console, plays steps against the
# console meanwhile (tests/wine/drive.cpp) and notes what it then holds.
x86_64-w64-mingw32-g++-posix -std=c++20 -municode -O2 -static -o "$work/drive.exe" tests/wine/drive.cpp
drive=$work/drive.exe
wexe=$(winepath -w "$exe" 2>/dev/null)
winpath() { winepath -w "$1" 2>/dev/null; }
start_driven() {  # name cols rows step...: drive.exe's steps (no single quote in them) with the reader, notes in $work/name.notes
  local name=$1 cols=$2 rows=$3 cmd="wine '$drive' '$(winpath "$work/$1.notes")'" s
  shift 3
  for s in "$@"; do cmd+=" '$s'"; done
  start "$name" "$cols" "$rows" "$cmd -- '$wexe'"
}
notes() { tr -d '\r' <"$work/$1.notes"; }  # written with CR LF line ends
# The notes besides the modes are those wanted: rows, windows, the status,
# and no wait timed out.
noted() {  # name want
  local got
  got=$(notes "$1" | grep -v '^mode ')
  why="notes of $1:"$'\n'$(grep -E '^(timeout|failed) ' <<<"$got")$'\n'$(diff <(echo "$2") <(echo "$got") | head -16)
  [ "$got" = "$2" ]
}
row_notes() {  # first rows...: lines as drive.exe notes rows from first on
  local r=$1 line
  shift
  while IFS= read -r line; do echo "row $r $line"; r=$((r + 1)); done <<<"$*"
}
# QuickEdit (0x40, reported with extended flags, 0x80) off while the reader
# runs, so a click cannot hold its output, and the mode as found after.
quick_edit_handled() {  # name: drive.exe noted mode before, during and after
  local m before during after
  m=$(notes "$1" | sed -n 's/^mode //p' | tr '\n' ' ')
  read -r before during after <<<"$m"
  why="input modes: before ${before:-?}, during ${during:-?}, after ${after:-?}"
  [ -n "$after" ] && (((16#$before & 0xC0) == 0xC0)) &&  # wine's console reports it on
    (((16#$during & 0xC0) == 0x80)) && [ "$after" = "$before" ]
}
start_driven win-modes 80 25 mode start "until:0:$(frame_rows 1 1 1)" mode key:esc end mode
check "a launched reader: exit 0" ended win-modes 0
check "a launched reader: Esc ends it" noted win-modes "status 0"
check "QuickEdit off while the reader runs, the console's mode back after" quick_edit_handled win-modes
# Standard output a console handle that cannot be read: the reader draws
# through CONOUT$, cells and colours as on its own console.
start win-wo 110 30 "$old_text; wine '$drive' '$(winpath "$work/win-wo.notes")' start-write-only end -- '$wexe'"
check "write-only output: the frame through CONOUT\$, the rest blank" shows win-wo "$(frame 1; blank 5)" 0,24
check "write-only output: the title bar in its colours" bar_colours win-wo 1
send esc win-wo
check "write-only output: Esc leaves the window blank" shows win-wo "$(blank 30)" 0,0
check "write-only output: exit 0" ended win-wo 0

# A window scrolled back through the buffer (80x300, from the frame at the
# bottom to the top) on Ctrl-L and on a buffer-size event: the window comes
# back and the frame is drawn whole there (over stray text written into
# it), and the history the user scrolled to is not written on.
history=$(for ((r = 0; r < 25; r++)); do printf 'history %03d\n' "$r"; done)
for event in key:ctrl-l size-event; do
  start_driven "win-back-${event#*:}" 80 25 buffer:80:300:25 fill window:275 start "until:275:$(frame_rows 1 1 1)" \
    window:0 "stray:277:stray output" "$event" until-window:275 "until-not:277:stray output" rows:0:24 \
    rows:275:299 window? key:esc end
  check "scrolled back, then ${event#*:}: exit 0" ended "win-back-${event#*:}" 0
  check "scrolled back, then ${event#*:}: the window back, the frame there, the history untouched" \
    noted "win-back-${event#*:}" "$(row_notes 0 "$history"; row_notes 275 "$(frame 1)"; echo "window 0 275 79 299
status 0")"
done

# Keys from a pipe, the frame on the console: the console's input mode is
# still the reader's (QuickEdit off) and given back, and its resizes are
# seen: the notice at 60x20, the frame whole at 80x25 again; then the
# piped PageDown moves it, and the pipe's end leaves.
start_driven win-piped-console 80 25 mode start-piped "until:0:$(frame_rows 1 1 1)" mode buffer:60:20:20 \
  "find:This window is 60x20." buffer:80:25:25 "until:24:$(frame_rows 1 25 25)" rows:0:24 $'pipe:\e[6~' \
  "until-not:2:$(frame_rows 1 3 3)" rows:0:24 close-pipe end mode
check "piped keys, console output: exit 0" ended win-piped-console 0
check "piped keys, console output: the notice on a resize, the frame whole after, keys from the pipe" \
  noted win-piped-console "$(row_notes 0 "$(frame 1)"; row_notes 0 "$(frame 24)"; echo "status 0")"
check "piped keys, console output: QuickEdit off while it runs, the console's mode back after" \
  quick_edit_handled win-piped-console
# Ctrl pressed alone on the console (as for a zoom with the wheel) is no
# key for the shell: the resizes behind it are still seen.
start_driven win-piped-ctrl 80 25 start-piped "until:0:$(frame_rows 1 1 1)" key:ctrl buffer:60:20:20 \
  "find:This window is 60x20." buffer:80:25:25 "until:24:$(frame_rows 1 25 25)" rows:0:24 close-pipe end
check "piped keys, console output, Ctrl pressed alone: exit 0" ended win-piped-ctrl 0
check "piped keys, console output: a resize behind Ctrl pressed alone is seen" \
  noted win-piped-ctrl "$(row_notes 0 "$(frame 1)"; echo "status 0")"
# And the console's mode given back when Ctrl-C ends it.
start_driven win-piped-int 80 25 mode start-piped "until:0:$(frame_rows 1 1 1)" mode end mode
check "piped keys, console output: the frame up before Ctrl-C" shows win-piped-int "$(frame 1)" 0,24
# Ctrl-C only once drive.exe has seen the frame and noted the mode during
# the run: the cursor the reader leaves below the frame scrolls the pane,
# and a drive.exe still looking for the frame would never find it.
modes_noted() { [ "$(notes "$1" | grep -c '^mode ')" -ge "$2" ]; }
check "piped keys, console output: drive.exe past the frame" waits_for "two modes noted" modes_noted win-piped-int 2
send ctrl-c win-piped-int
check "piped keys, console output: Ctrl-C leaves the program on the console running" ended win-piped-int 0
check "piped keys, console output: Ctrl-C ends it as it ends a console program" \
  noted win-piped-int "status $((0xC000013A))"
check "piped keys, console output: after Ctrl-C, the console's mode back" quick_edit_handled win-piped-int

# --- Keys typed behind Esc: the shell's -----------------------------------
# In cmd, a command typed right behind Esc runs: the reader took Esc, and
# no more of the console's queue than the one code right behind it. And
# Ctrl-L draws the frame again over whatever else wrote on the terminal
# behind the console's back.
# Commands named by characters that code page 437 lacks, so that they
# give the reader no code: the first of them ends its look for a second.
for name in п € привет; do printf '@echo ran %%*\r\n' >"$work/$name.cmd"; done
start win-cmd 80 25 "cd '$work' && wine cmd"
check "cmd starts" line_shown win-cmd 'Z:.*>'
reader_from_cmd() {  # the reader started from cmd in pane win-cmd, its frame up
  tmx send-keys -t win-cmd -l "$wexe"
  tmx send-keys -t win-cmd Enter
  shows win-cmd "$(frame 1)" 0,24
}
check "the reader started from cmd" reader_from_cmd
send pgdn win-cmd
check "PgDn in the reader started from cmd" shows win-cmd "$(frame 24)" 0,24
check "Ctrl-L draws the frame again over stray output" settled win-cmd 24
# The reader is stopped while Esc and a command are typed, so that they
# wait in the console's queue together: it takes Esc and the one code right
# behind it (a space), or none where the key right behind gives none, and
# cmd runs the rest. (Were wine's console slower to queue them than the
# pause, the reader would see Esc alone: the check would still pass,
# proving less.)
# Wine's processes keep the pane's session (their parent is init), and
# only this pane's session is searched: not another run's reader.
typed_behind_esc() {  # text: typed behind Esc while the reader is stopped
  local reader
  reader=$(pgrep -s "$(tmx display -p -t win-cmd '#{pane_pid}')" -f 'quillabentrox-doc\.exe' || true)
  why="the reader's process not found"
  [ -n "$reader" ] || return 1
  kill -STOP $reader
  tmx send-keys -t win-cmd Escape
  tmx send-keys -t win-cmd -l "$1"
  tmx send-keys -t win-cmd Enter
  sleep 0.5
  kill -CONT $reader
}
check "Esc and a command typed behind it while the reader is stopped" typed_behind_esc " echo TYPED BEHIND"
check "cmd runs the command typed behind Esc, less the space the reader took" line_shown win-cmd 'TYPED BEHIND'
n=0
for name in п € привет; do
  n=$((n + 1))
  check "the reader started from cmd again ($name)" reader_from_cmd
  check "Esc and '$name TYPED BEHIND $n' typed behind it while the reader is stopped" \
    typed_behind_esc "$name TYPED BEHIND $n"
  check "cmd runs '$name TYPED BEHIND $n' whole" line_shown win-cmd "ran TYPED BEHIND $n"
done
tmx send-keys -t win-cmd -l "exit"
tmx send-keys -t win-cmd Enter
check "cmd leaves" ended win-cmd 0

# --- Arguments: answered without a screen ---------------------------------
answers() {  # want-status want-first-line argument...
  local want_status=$1 want_line=$2 status=0 out
  shift 2
  out=$(wine "$exe" "$@" </dev/null 2>&1) || status=$?
  out=$(tr -d '\r' <<<"$out" | head -1)
  why="status $status, first line '$out'"
  [ "$status" = "$want_status" ] && [ "$out" = "$want_line" ]
}
version=$(cat "$win/packaging/version")  # the build's (cmake/version.cmake)
check "--version under wine" answers 0 "quillabentrox-doc $version" --version
check "-h under wine" answers 0 "Usage: quillabentrox-doc [-h | --help | -V | --version]" -h
check "a bad argument under wine: exit 2" answers 2 "quillabentrox-doc: unknown argument '-x'; try 'quillabentrox-doc --help'" -x

# --- Input that is not a console ------------------------------------------
# Keys through a pipe go through the decoder; its end leaves as Esc does.
mkfifo "$work/keys"
start win-pipe 80 25 "wine '$exe' <'$work/keys'"
exec 3<>"$work/keys"  # read-write: opening it never blocks
check "piped input: start screen" shows win-pipe "$(frame 1)" 0,24
printf '\033[6~\033[B' >&3
check "piped input: PageDown and Down" shows win-pipe "$(frame 25)" 0,24
exec 3>&-
check "piped input ended: blank screen" shows win-pipe "$(blank 25)" 0,0
check "piped input ended: exit 0" ended win-pipe 0

# Output that is not a console either: the Unix renderer's bytes, the same
# as the Unix build writes for the same keys.
out_grew_and_settled() {  # file size-before: it grew, then stayed for 10 looks
  size=$(stat -c %s "$1")
  if ((size > $2)) && [ "$size" = "$last_size" ]; then stable=$((stable + 1)); else stable=0; fi
  last_size=$size
  ((stable >= 10))
}
piped_run() {  # name program...: keys from a pipe, the screen into a file
  local name=$1 in=$work/$1.in
  shift
  mkfifo "$in"
  exec 4<>"$in"
  "$@" <"$in" >"$work/$name.out" 2>/dev/null 4>&- &
  local pid=$!
  # Keys only once the first frame is out: keys already waiting at the
  # start would be read before it.
  waits_for "the first frame in $name.out" grep -qs Documentation "$work/$name.out" || { exec 4>&-; return 1; }
  # The end of input only once the keys' frame is out too: a reader that
  # finds the input ended while keys are still queued leaves without
  # showing the frame they made, so when the end comes would decide what
  # is written.
  local first size last_size="" stable=0
  first=$(stat -c %s "$work/$name.out")
  printf '\033[6~\033[B' >&4
  waits_for "the keys' frame in $name.out" out_grew_and_settled "$work/$name.out" "$first" || { exec 4>&-; return 1; }
  exec 4>&-
  wait "$pid"
}
same_bytes() {
  piped_run wine wine "$exe" || { why="wine run failed"; return 1; }
  piped_run unix "$native" || { why="Unix run failed"; return 1; }
  why="outputs differ: $(cmp "$work/wine.out" "$work/unix.out" 2>&1)"
  cmp -s "$work/wine.out" "$work/unix.out"
}
check "piped input and output: the same bytes as the Unix build" same_bytes

summary
