# shellcheck shell=bash disable=SC2034,SC2154  # sourced: check reads why, the caller model; checks.sh gives build_log
# What the DOS suites (tests/dos/run.sh, tests/dos/freedos.sh) share, after
# tests/support/checks.sh: the builds, a screen DOS wrote compared with the
# model's, and what a program must leave as it found it, each failure said
# as where it first differs.

# QDOC.COM and the tests' DOS tools in dos-build-dir (dos=, build-dos by
# default), the screen model's tool (model=) in unix-build-dir (unix=,
# build by default): the suite's arguments.
build_dos_suite() {  # [dos-build-dir] [unix-build-dir]
  dos=${1:-build-dos}
  unix=${2:-build}
  build QDOC.COM cmake --preset dos -B "$dos" -DQDOC_WERROR=ON
  build QDOC.COM cmake --build "$dos" -j "$(nproc)"
  grep -h 'QDOC.COM:' "$build_log" || true
  build "the tests' DOS tools" cmake -S tests/dos/tool -B "$dos/tool" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/dos.cmake" -DCMAKE_BUILD_TYPE=Release
  build "the tests' DOS tools" cmake --build "$dos/tool"
  build "the screen model's tool" cmake -S . -B "$unix" -DBUILD_TESTING=ON
  build "the screen model's tool" cmake --build "$unix" -j "$(nproc)" --target dos_model_screens
  model=$(cd "$unix" && pwd)/tests/dos/dos_model_screens
}

# Where two screens (SCRDUMP's files) first differ, as a row, column and
# what each holds.
differences() {  # dos-screen model-screen
  local off a b
  cmp -l "$1" "$2" 2>/dev/null | head -4 | while read -r off a b; do
    off=$((off - 1))
    if ((off >= 4000)); then
      echo "cursor/mode byte $((off - 4000)): DOS $((8#$a)), model $((8#$b))"
    else
      local cell=$((off / 2)) what=character
      ((off % 2)) && what=attribute
      printf 'row %d col %d %s: DOS %02x, model %02x\n' $((cell / 80 + 1)) $((cell % 80 + 1)) $what $((8#$a)) $((8#$b))
    fi
  done
}

# The screen DOS wrote is the model's; log: what to show when none was written.
screen_matches() {  # dos-screen model-screen [log]
  if [ ! -f "$1" ]; then
    why="no screen was written${3:+ (emulator: $(tail -c 300 "$3" 2>/dev/null))}"
    return 1
  fi
  why=$(differences "$1" "$2")
  cmp -s "$1" "$2"
}

# Two VECDUMP files are the same: every interrupt vector, the BIOS's break
# bit and the chain of memory control records as they were.
machine_state_back() {  # before after
  if [ ! -f "$1" ] || [ ! -f "$2" ]; then
    why="no state was written ($(basename "$1"), $(basename "$2"))"
    return 1
  fi
  local off a b
  why=$(cmp -l "$1" "$2" 2>/dev/null | head -3 | while read -r off a b; do
    off=$((off - 1))
    if ((off < 1024)); then
      printf 'int %02Xh: byte %d was %02x, now %02x\n' $((off / 4)) $((off % 4)) $((8#$a)) $((8#$b))
    elif ((off < 1026)); then
      printf 'the byte at 40:71h was %02x, now %02x\n' $((8#$a)) $((8#$b))
    else
      printf 'memory control record %d, byte %d: was %02x, now %02x\n' $(((off - 1026) / 8)) $(((off - 1026) % 8)) $((8#$a)) $((8#$b))
    fi
  done)
  cmp -s "$1" "$2"
}

# The holes of memory HOLE runs the reader in, in paragraphs, each all the
# program's block (HOLE keeps its environment out of it): the file and 512
# bytes (a loader may want room for a first stack) but less than its data;
# one less than data and stack; just enough.
hole_sizes() {  # the reader's linked image: sets holes
  local file_end need
  file_end=$((16#$(nm "$1" | awk '$3 == "__file_end" { print $1 }')))
  need=$((16#$(nm "$1" | awk '$3 == "__paragraphs_needed" { print $1 }')))
  holes=($(((file_end + 15) / 16 + 32)) $((need - 1)) "$need")
}
# The batch lines that run the reader in each hole (after hole_sizes), its
# keys from HOLEKEYS.TXT, leaving HOLE<i>.TXT, HOLE<i>.ERR and HOLE2.BIN.
hole_setup() {  # the reader's linked image, the keys file to write: sets holes and hole_lines
  hole_sizes "$1"
  printf '\0P\0Q\003' >"$2"
  hole_lines=(
    CLS "HOLE ${holes[0]} QDOC.COM < HOLEKEYS.TXT" "COPY HOLE.TXT HOLE0.TXT" "COPY HOLE.ERR HOLE0.ERR"
    CLS "HOLE ${holes[1]} QDOC.COM < HOLEKEYS.TXT" "COPY HOLE.TXT HOLE1.TXT" "COPY HOLE.ERR HOLE1.ERR"
    CLS "HOLE ${holes[2]} QDOC.COM < HOLEKEYS.TXT" "SCRDUMP HOLE2.BIN" "COPY HOLE.TXT HOLE2.TXT"
  )
}
hole_checks() {  # dir (where the runs left their files) keys-file log
  "$model" "$2" 07 "$1/HOLEM.BIN"
  check "in ${holes[0]} paragraphs (less than its data): refused, error level 1, nothing written past them" hole "$1" 0 1
  check "in ${holes[0]} paragraphs: one line says why" refusal "$1" 0
  check "in ${holes[1]} paragraphs (one less than data and stack): refused, error level 1, nothing written past them" hole "$1" 1 1
  check "in ${holes[1]} paragraphs: one line says why" refusal "$1" 1
  check "in ${holes[2]} paragraphs (just enough, less than 64 KB): runs, exit code 0, nothing written past them" hole "$1" 2 0
  check "in ${holes[2]} paragraphs: Down, PageDown, Ctrl-C: the screen" screen_matches "$1/HOLE2.BIN" "$1/HOLEM.BIN" "$3"
}
hole() {  # dir index want-exit-code: HOLE's report, DIR/HOLE<index>.TXT
  local f="$1/HOLE$2.TXT" code intact
  if [ ! -f "$f" ]; then
    why="HOLE wrote nothing"
    return 1
  fi
  read -r code intact < <(od -An -tu2 "$f")
  why="exit code $code (want $3), the memory above $( ((intact)) && echo intact || echo "written over")"
  [ "$code" = "$3" ] && ((intact))
}
refusal() {  # dir index: the one line on standard error, DIR/HOLE<index>.ERR
  why="standard error: $(od -c "$1/HOLE$2.ERR" 2>&1 | head -3)"
  [ "$(cat "$1/HOLE$2.ERR" 2>/dev/null)" = $'Not enough free memory for QDOC.\r' ]
}
