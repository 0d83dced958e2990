#!/usr/bin/env bash
# QDOC.COM on a real DOS kernel: FreeDOS booted in QEMU from a copy of a
# boot floppy, each session's batch file in its AUTOEXEC.BAT. Every way
# out (NUL, CON, AUX, a file, Esc, Ctrl-C, Ctrl-Break, COMMAND /C) under
# BREAK OFF and ON, keys typed on the emulated keyboard through QEMU's
# monitor (sendkey), a serial port with nothing on it and one fed slowly
# from a socket; each screen against the model's, each error level, and
# every interrupt vector, the BIOS's break bit and the memory control
# records as they were before the run.
# Usage: QDOC_FREEDOS_IMAGE=floppy.img tests/dos/freedos.sh [dos-build-dir] [unix-build-dir]
# Without an image it says so and checks nothing.
set -euo pipefail

image=${QDOC_FREEDOS_IMAGE:-}
if [ -z "$image" ] || [ ! -f "$image" ]; then
  echo "SKIP the FreeDOS suite: no FreeDOS boot floppy${image:+ at $image} (QDOC_FREEDOS_IMAGE names one)" >&2
  exit 0
fi
image=$(cd "$(dirname "$image")" && pwd)/$(basename "$image")  # never written: each session boots a copy
cd "$(dirname "$0")/../.."
root=$PWD

tools/need-packages.sh qemu-system-x86 mtools g++-multilib binutils cmake g++ make pkg-config libgtest-dev libvterm-dev

source "$root/tests/support/checks.sh"
source "$root/tests/dos/suite.sh"
qemu_pid=
trap 'rm -f "$build_log"; [ -z "$qemu_pid" ] || kill "$qemu_pid" 2>/dev/null || true' EXIT
build_dos_suite "$@"

work=$(cd "$dos" && pwd)/freedos-test
rm -rf "$work"
mkdir -p "$work/files"
cp "$dos/viewer/QDOC.COM" "$dos"/tool/{SCRDUMP,VECDUMP,KEYFEED,KEYDUMP,HOLE,MARK,QUIT}.COM "$work/files/"

# Each run: its name (at most 7 letters), the codes whose screen it should
# leave (a printf format), the line before it, its command, the keys typed
# on the keyboard once the reader has drawn (QEMU's names), and whether it
# runs in a second shell (COMMAND /C with a batch file of its own, which
# takes the screen before that shell ends and writes its newline).
declare -A model_keys typed_keys commands
# Batch lines, each program by its full path. FreeCOM looks for a bare
# name first as ".\NAME.COM", and the kernel, to tell ".\" from "..\",
# looks at the byte before that path: where FreeCOM's buffer starts a
# paragraph, the offset wraps and that byte is 64 KB further on, in memory
# the program before has just given back. A '.' left there (a full stop of
# the manual, a CS: prefix of any program's code) makes the next command
# "Bad command or filename", whatever that program did; a full path is
# never looked at so.
batch_lines() {  # lines...: printed with CR LF
  local line
  for line in "$@"; do
    case ${line%% *} in
      QDOC | SCRDUMP | VECDUMP | KEYFEED | KEYDUMP | HOLE | MARK | QUIT | COMMAND) line="A:\\$line" ;;
    esac
    printf '%s\r\n' "$line"
  done
}
add_run() {  # session name codes before command [typed] [shell]
  local session=$1 name=$2
  local run=("VECDUMP B$name.BIN" "MARK $name" "$5" "IF ERRORLEVEL 1 ECHO x>$name.ERR" "SCRDUMP S$name.BIN" "VECDUMP V$name.BIN")
  model_keys[$name]=$3
  typed_keys[$name]=${6:-}
  commands[$name]=$5
  [ "$4" = REM ] || commands[$name]="$4, then $5"
  if [ -n "${7:-}" ]; then
    printf '@ECHO OFF\r\n' >"$work/files/$name.BAT"
    batch_lines "${run[0]}" "${run[@]:2}" >>"$work/files/$name.BAT"
    run=("${run[1]}" "COMMAND /C A:\\$name.BAT")
    commands[$name]="COMMAND /C ${commands[$name]}"
  fi
  local -n lines_of=${session}_lines runs_of=${session}_runs
  lines_of+=(CLS "$4" "${run[@]}")
  runs_of+=("$name")
}
printf '\0Q' >"$work/files/PGDN.TXT"
printf '\0Q\0P\003' >"$work/files/KEYS.TXT"
# shellcheck disable=SC2034  # filled and read through add_run, boot and checks_of by name
WAYS_lines=() WAYS_runs=() TYPED_lines=() TYPED_runs=() SERIAL_lines=() SERIAL_runs=()
for b in OFF ON; do
  WAYS_lines+=("BREAK $b")
  TYPED_lines+=("BREAK $b")
  add_run WAYS "${b}NUL" '' REM "QDOC < NUL"
  add_run WAYS "${b}END" '\0Q' REM "QDOC < PGDN.TXT"
  add_run WAYS "${b}FILE" '\0Q\0P\003' REM "QDOC < KEYS.TXT"
  add_run WAYS "${b}ESC" '\0P\033' "KEYFEED dx" QDOC
  add_run WAYS "${b}FC" '\0P\003' "KEYFEED dc" QDOC
  add_run WAYS "${b}FB" '\0P\003' "KEYFEED db" QDOC
  add_run WAYS "${b}CMD" '\0Q\0P\003' REM "QDOC < KEYS.TXT" "" shell
  add_run TYPED "${b}C" '\0P\003' REM QDOC "down ctrl-c"
  add_run TYPED "${b}B" '\0P\003' REM QDOC "down ctrl-pause"
  add_run TYPED "${b}AUX" '\003' REM "QDOC < AUX" "ctrl-pause"
  TYPED_lines+=("KEYDUMP ${b}AUX.KEY")
  add_run TYPED "${b}AUXC" '\003' REM "QDOC < AUX" "ctrl-c"
  TYPED_lines+=("KEYDUMP ${b}AUXC.KEY")
done
# Too little memory and just enough, under FreeDOS's loader and the
# environment it gives a program.
hole_setup "$dos/viewer/quillabentrox-doc" "$work/files/HOLEKEYS.TXT"
WAYS_lines+=("${hole_lines[@]}")
add_run TYPED ESC '\0Q\033' REM QDOC "pgdn esc"
add_run TYPED CON '\0P\033' REM "QDOC < CON" "down esc"
add_run TYPED CMDB '\0Q\003' REM QDOC "pgdn ctrl-pause" shell
serial_bytes='\0Q\0P\003\0Q\033'
add_run SERIAL AUX1 '\0Q\0P\003' REM "QDOC < AUX"
add_run SERIAL AUX2 '\0Q\033' REM "QDOC < AUX"

# --- A session: a copy of the floppy with the files and its batch file,
# booted in QEMU; MARK lines come out on the debug console, QUIT 16 ends
# it with status 33 through isa-debug-exit.
boot() {  # session serial-chardev-options
  local s=$1
  local -n lines=${s}_lines
  cp "$image" "$work/$s.img"
  chmod u+w "$work/$s.img"
  mcopy -o -i "$work/$s.img" "$work/files"/* ::/
  {
    printf '@ECHO OFF\r\n'
    batch_lines "${lines[@]}" "MARK end" "QUIT 16"
  } >"$work/$s.BAT"
  mcopy -o -i "$work/$s.img" "$work/$s.BAT" ::/AUTOEXEC.BAT
  rm -f "$work/$s".{debug,mon.in,mon.out,status}
  mkfifo "$work/$s.mon.in" "$work/$s.mon.out"
  timeout 120 qemu-system-i386 -machine pc -cpu 486 -m 16 -display none -no-reboot \
    -drive "file=$work/$s.img,if=floppy,format=raw" -boot a \
    -device isa-debug-exit,iobase=0x501,iosize=1 -debugcon "file:$work/$s.debug" \
    -chardev "pipe,id=mon,path=$work/$s.mon" -mon chardev=mon,mode=readline \
    -chardev "$2" -serial chardev:com1 >"$work/$s.log" 2>&1 &
  qemu_pid=$!
  cat "$work/$s.mon.out" >"$work/$s.monitor.log" &
  exec 7>"$work/$s.mon.in"
  session=$s
}
finish() {  # waits for the session's end; its files into work/session/
  local status=0
  wait "$qemu_pid" || status=$?
  qemu_pid=
  exec 7>&-
  echo "$status" >"$work/$session.status"
  mkdir -p "$work/$session"
  mcopy -n -i "$work/$session.img" '::*.BIN' "$work/$session/" 2>/dev/null || true
  mcopy -n -i "$work/$session.img" '::*.ERR' "$work/$session/" 2>/dev/null || true
  mcopy -n -i "$work/$session.img" '::HOLE?.TXT' "$work/$session/" 2>/dev/null || true
  mcopy -n -i "$work/$session.img" '::*.KEY' "$work/$session/" 2>/dev/null || true
}

# --- Typing: a run's keys once it has drawn, each key but the last once
# the one before it has changed the screen (QEMU's screendump, a 720x400
# picture of the text screen).
shot=0
shot_file=
screen_shot() {  # a new screendump into shot_file, once written
  shot=$((shot + 1))
  shot_file="$work/shot$shot.ppm"
  echo "screendump $shot_file" >&7
  WAIT_SECONDS=5 waits_for "a screendump" shot_written
}
shot_written() { [ "$(stat -c %s "$shot_file" 2>/dev/null || echo 0)" -ge 864015 ]; }
marked() {  # name: the batch file has come to the run
  grep -qx "$1" "$work/$session.debug" 2>/dev/null
}
drawn() {  # the title bar is up: the top row mostly light gray
  screen_shot || return 1
  local gray
  gray=$(tail -c +16 "$shot_file" | head -c 34560 | od -An -v -tx1 | tr -s ' ' '\n' | grep -c '^a8$' || true)
  rm -f "$shot_file"
  ((gray > 20000))
}
screen_sum=
changed() {  # the screen is another than screen_sum's
  screen_shot || return 1
  local now
  now=$(md5sum <"$shot_file")
  rm -f "$shot_file"
  [ "$now" != "$screen_sum" ]
}
type_run() {  # name
  local keys key
  read -r -a keys <<<"${typed_keys[$1]}"
  WAIT_SECONDS=60 waits_for "the run $1" marked "$1" || return 1
  WAIT_SECONDS=20 WAIT_STEP=0.2 waits_for "the reader's frame in $1" drawn || return 1
  for key in "${keys[@]}"; do
    screen_shot || return 1
    screen_sum=$(md5sum <"$shot_file")
    rm -f "$shot_file"
    echo "sendkey $key" >&7
    [ "$key" = "${keys[-1]}" ] && break
    WAIT_SECONDS=20 WAIT_STEP=0.2 waits_for "the screen after $key in $1" changed || return 1
  done
}

exit_zero() {  # name: the run was made, with no error level 1 or more
  why="error level 1 or more"
  [ -e "$work/$session/S$1.BIN" ] || why="the run was not made"
  [ -e "$work/$session/S$1.BIN" ] && [ ! -s "$work/$session/$1.ERR" ]
}
checks_of() {  # session: each run's screen, error level and machine state
  local name
  ran_to_end() {
    why="QEMU's status $(cat "$work/$session.status") (33 is QUIT 16's); $(tail -c 300 "$work/$session.log")"
    [ "$(cat "$work/$session.status")" = 33 ]
  }
  check "$session: the batch file ran to its end" ran_to_end
  local -n runs=${1}_runs
  for name in "${runs[@]}"; do
    # shellcheck disable=SC2059
    printf "${model_keys[$name]}" >"$work/$session/K$name"
    "$model" "$work/$session/K$name" 07 "$work/$session/M$name.BIN"
    local what="$name: ${commands[$name]}${typed_keys[$name]:+, typed ${typed_keys[$name]}}"
    check "$what: the screen" screen_matches "$work/$session/S$name.BIN" "$work/$session/M$name.BIN" "$work/$session.log"
    check "$what: exit code 0" exit_zero "$name"
    check "$what: vectors, break bit and memory as before" machine_state_back "$work/$session/B$name.BIN" "$work/$session/V$name.BIN"
  done
}

boot WAYS null,id=com1
finish
checks_of WAYS
hole_checks "$work/WAYS" "$work/files/HOLEKEYS.TXT" "$work/WAYS.log"

boot TYPED null,id=com1
for name in "${TYPED_runs[@]}"; do
  if ! type_run "$name"; then
    echo "typing stopped at $name: $why" >&2
    kill "$qemu_pid" 2>/dev/null || true
    break
  fi
done
finish
checks_of TYPED
no_key_left() {  # KEYDUMP's file: empty
  why="keys left: $(od -An -tx1 "$1" 2>&1 | head -2)"
  [ -f "$1" ] && [ ! -s "$1" ]
}
for b in OFF ON; do
  check "BREAK $b: < AUX ended by Ctrl-Break: no key left for the next program" no_key_left "$work/TYPED/${b}AUX.KEY"
  check "BREAK $b: < AUX ended by Ctrl-C: no key left for the next program" no_key_left "$work/TYPED/${b}AUXC.KEY"
done

# The serial port on a socket whose other end sends a byte every 0.2 s once
# the first run has drawn: an extended key's two codes come apart.
boot SERIAL "socket,id=com1,path=$work/com1.sock,server=on,wait=off"
if WAIT_SECONDS=60 waits_for "the run AUX1" marked AUX1 && WAIT_SECONDS=20 WAIT_STEP=0.2 waits_for "the reader's frame in AUX1" drawn; then
  # shellcheck disable=SC2059
  printf "$serial_bytes" >"$work/serial.bin"
  /usr/bin/python3 - "$work/com1.sock" "$work/serial.bin" <<'PY' || echo "the feeder failed" >&2
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
for b in open(sys.argv[2], "rb").read():
    s.send(bytes([b]))
    time.sleep(0.2)
time.sleep(2)
s.close()
PY
else
  echo "the serial port was not fed: $why" >&2
fi
finish
checks_of SERIAL

summary
