#!/usr/bin/env bash
# QDOC.COM in DOSBox-X (the WebAssembly build in npm's js-dos, under node:
# tests/dos/dosbox-x/) where DOSBox lacks what it takes: an 8086, an 80186
# and a 286, refused with one line and error level 1; every display
# adapter DOSBox-X has a machine for, each screen the model's and the
# vectors and memory as before; and DOSBox-X's own DOS, whose larger
# environment the memory checks (HOLE) must not depend on. A session that
# crashes (the WebAssembly build does, now and then) is run again, and the
# suite says how often it did.
# Usage: tests/dos/dosbox_x.sh [dos-build-dir] [unix-build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

tools/need-packages.sh g++-multilib binutils cmake g++ make pkg-config libgtest-dev libvterm-dev

source "$root/tests/support/checks.sh"
source "$root/tests/dos/suite.sh"
trap 'rm -f "$build_log"' EXIT
build_dos_suite "$@"
build "DOSBox-X from npm" tests/dos/dosbox-x/install.sh "$dos/dosbox-x-npm"

work=$(cd "$dos" && pwd)/dosbox-x-test
rm -rf "$work"
mkdir -p "$work/files"
cp "$dos/viewer/QDOC.COM" "$dos"/tool/{SCRDUMP,VECDUMP,HOLE,STATE86}.COM "$work/files/"
printf '\0Q\0P\003' >"$work/files/KEYS.TXT"

runs=0 crashes=0
session() {  # name machine cputype lines...: a session in work/NAME, run again after a crash (three tries)
  local name=$1 machine=$2 cpu=$3 status
  shift 3
  for _ in 1 2 3; do
    rm -rf "${work:?}/$name"
    cp -r "$work/files" "$work/$name"
    {
      printf '[sdl]\nautolock=false\n[dosbox]\nmachine=%s\n[cpu]\ncputype=%s\ncycles=max\n' "$machine" "$cpu"
      printf '[autoexec]\nmount c .\nc:\n@ECHO OFF\n'
      printf '%s\n' "$@" "ECHO done>DONE.TXT"
    } >"$work/$name.conf"
    runs=$((runs + 1))
    status=0
    node tests/dos/dosbox-x/run.cjs "$dos/dosbox-x-npm/emulators" "$work/$name" "$work/$name.conf" 120 \
      2>"$work/$name.log" || status=$?
    ((status == 2)) || break
    crashes=$((crashes + 1))
  done
}
state_and_screen() {  # lines for a run of QDOC with the keys, its state before and after
  printf '%s\n' CLS "VECDUMP B.BIN" "QDOC < KEYS.TXT" "IF ERRORLEVEL 1 ECHO x>E.ERR" "SCRDUMP S.BIN" "VECDUMP V.BIN"
}
level_is() {  # dir level: the run's error level, from files IF ERRORLEVEL wrote (DOS creates them either way)
  why="error level: $( [ -s "$1/E1.ERR" ] && echo "1 or more" || echo 0)$( [ -s "$1/E2.ERR" ] && echo ", 2 or more")"
  if [ "$2" = 0 ]; then [ -e "$1/E1.ERR" ] && [ ! -s "$1/E1.ERR" ]; else [ -s "$1/E1.ERR" ] && [ ! -s "$1/E2.ERR" ]; fi
}
empty_file() {  # file
  why="$(basename "$1"): $(od -c "$1" 2>&1 | head -2)"
  [ -f "$1" ] && [ ! -s "$1" ]
}

# One line written at the cursor and nothing else changed: STATE86's files
# before and after differ only in that row of the screen and the cursor,
# now at the start of the next row.
only_the_line() {  # dir: B.BIN before, A.BIN after
  local b="$1/B.BIN" a="$1/A.BIN" row col off text
  if [ ! -f "$b" ] || [ ! -f "$a" ]; then
    why="no state was written"
    return 1
  fi
  tail -c +4004 "$b" >"$1/B.STATE"
  tail -c +4004 "$a" >"$1/A.STATE"
  machine_state_back "$1/B.STATE" "$1/A.STATE" || return 1
  row=$(od -An -tu1 -j4001 -N1 "$b" | tr -d ' ')
  read -r col off < <(od -An -tu1 -j4000 -N2 "$a")
  if [ "$col $off" != "0 $((row + 1))" ]; then
    why="cursor after: column $col, row $off (want 0, $((row + 1)))"
    return 1
  fi
  while read -r off _ _; do
    off=$((off - 1))
    if ((off < 4000 && off / 160 != row)) || ((off == 4002)); then
      why="changed: byte $off of the screen (row $((off / 160)), not only row $row)"
      return 1
    fi
  done < <(cmp -l "$b" "$a" 2>/dev/null)
  # The characters of the row's first 26 cells (every other byte).
  text=$(od -An -v -tx1 -j$((row * 160)) -N52 "$a" | tr -s ' \n' '\n' | sed '/^$/d' | awk 'NR % 2 { printf "\\x%s", $1 }')
  why="row $row reads [$(printf '%b' "$text")]"
  [ "$(printf '%b' "$text")" = "QDOC needs a 386 or later." ]
}

# --- Processors before the 386: one line on standard error (nothing on
# standard output), error level 1, nothing else changed, and DOS goes on.
for cpu in 8086 80186 286; do
  session "CPU$cpu" svga_s3 "$cpu" CLS "STATE86 B.BIN" "QDOC >OUT.TXT" \
    "IF ERRORLEVEL 1 ECHO x>E1.ERR" "IF ERRORLEVEL 2 ECHO x>E2.ERR" "STATE86 A.BIN"
  check "cputype=$cpu: refused with error level 1" level_is "$work/CPU$cpu" 1
  check "cputype=$cpu: nothing on standard output" empty_file "$work/CPU$cpu/OUT.TXT"
  check "cputype=$cpu: the one line at the cursor, the mode, vectors and memory as before" only_the_line "$work/CPU$cpu"
done

# --- Each display adapter: PageDown, Down, Ctrl-C, the screen the model's
# (mode 7 at B000h on the monochrome ones).
"$model" "$work/files/KEYS.TXT" 07 "$work/model.BIN"
"$model" "$work/files/KEYS.TXT" 07 "$work/model7.BIN" 7
for machine in mda hercules cga cga_mono ega mcga vgaonly svga_s3 pcjr tandy; do
  mapfile -t lines < <(state_and_screen)
  session "$machine" "$machine" auto "${lines[@]}"
  want=$work/model.BIN
  [[ $machine == mda || $machine == hercules ]] && want=$work/model7.BIN
  check "machine=$machine: PageDown, Down, Ctrl-C: the screen" screen_matches "$work/$machine/S.BIN" "$want" "$work/$machine.log"
  check "machine=$machine: exit code 0" test ! -s "$work/$machine/E.ERR"
  check "machine=$machine: vectors, break bit and memory as before" machine_state_back "$work/$machine/B.BIN" "$work/$machine/V.BIN"
done

# --- Too little memory and just enough, under DOSBox-X's DOS and its
# environment for a program.
hole_setup "$dos/viewer/quillabentrox-doc" "$work/files/HOLEKEYS.TXT"
session HOLES svga_s3 auto "${hole_lines[@]}"
hole_checks "$work/HOLES" "$work/files/HOLEKEYS.TXT" "$work/HOLES.log"

echo "DOSBox-X crashed in $crashes of $runs sessions (each such session was run again, three tries at most)"
summary
