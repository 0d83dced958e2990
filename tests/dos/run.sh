#!/usr/bin/env bash
# QDOC.COM in DOSBox against the shared screen model: every screen of each
# case (characters, attributes, cursor, mode) as the model has it after the
# same codes, from redirected input headless, then typed keys under Xvfb,
# then what a real PC's BIOS and DOS ask of it (tests/dos/real_pc.sh).
# Usage: tests/dos/run.sh [dos-build-dir] [unix-build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

tools/need-packages.sh dosbox xvfb xdotool g++-multilib binutils cmake g++ make pkg-config libgtest-dev libvterm-dev

source "$root/tests/support/checks.sh"
source "$root/tests/dos/suite.sh"
trap 'rm -f "$build_log"' EXIT
build_dos_suite "$@"

work=$(cd "$dos" && pwd)/dosbox-test
rm -rf "$work"
mkdir -p "$work"
cp "$dos/viewer/QDOC.COM" "$dos/tool/SCRDUMP.COM" "$work/"

# The codes DOS gives for each key, as printf formats: an extended key is
# 0 then its scan code.
declare -A code=(
  [up]='\0H' [down]='\0P' [pgup]='\0I' [pgdn]='\0Q' [home]='\0G' [end]='\0O' [esc]='\033'
  [x]='x' [P]='P' [enter]='\r' [f1]='\0;' [ctrl2]='\0\003' [ctrlc]='\003'
)
keys_of() {  # key names...: the codes, as a printf format
  local k out=
  for k in "$@"; do out+=${code[$k]}; done
  printf '%s' "$out"
}

# Each case runs once for every prefix of its keys followed by Ctrl-C
# (which ends the program with the frame kept: that prefix's screen), and
# once whole (to its Esc or the end of the input, leaving a blank screen
# with exit code 0).
cases=()
add_case() {  # name attribute keys...
  cases+=("$*")
}
add_case start 07
add_case paging 07 pgdn pgdn pgdn pgup pgup pgup pgup
add_case "one-row moves both ways" 07 down down down up down up up up up
add_case "clamps at the end" 07 end down pgdn end up down down
add_case "clamps at the start" 07 pgdn home up pgup home
add_case "keys that change nothing" 07 x enter f1 ctrl2 down x
add_case "Esc leaves, the rest unread" 07 pgdn esc down
add_case "the end of redirected input" 07 pgdn down
add_case "keys typed right behind another" 07 x P x down x pgdn down
add_case "other colours with blink set before the start" 9E down pgdn up esc

batch=()
runs=()  # name, attribute, key names of every run
n=0
for c in "${cases[@]}"; do
  read -r -a words <<<"${c//one-row/one_row}"
  # The name is what comes before the attribute (two hex digits).
  name=
  i=0
  while ! [[ ${words[i]} =~ ^[0-9A-F]{2}$ ]]; do
    name+="${words[i]} "
    i=$((i + 1))
  done
  name=${name% }
  name=${name//one_row/one-row}
  attr=${words[i]}
  keys=("${words[@]:i+1}")
  for ((p = 0; p <= ${#keys[@]}; p++)); do
    prefix=("${keys[@]:0:p}")
    whole=0
    if ((p == ${#keys[@]})); then
      whole=1
    elif ((p > 0)) && [ "${keys[p - 1]}" = esc ]; then
      whole=1
    fi
    n=$((n + 1))
    if ((whole)); then
      # shellcheck disable=SC2059
      printf "$(keys_of "${prefix[@]}")" >"$work/K$n.TXT"
    else
      # shellcheck disable=SC2059
      printf "$(keys_of "${prefix[@]}" ctrlc)" >"$work/K$n.TXT"
    fi
    runs+=("$name|$attr|$whole|${prefix[*]}")
    batch+=("CLS")
    [ "$attr" != 07 ] && batch+=("SCRDUMP /$attr")
    batch+=("QDOC < K$n.TXT" "IF ERRORLEVEL 1 ECHO exit code>E$n.TXT" "SCRDUMP S$n.BIN")
    ((whole)) && break
  done
done
{
  echo "@ECHO OFF"
  printf '%s\r\n' "${batch[@]}"
  echo "EXIT"
} >"$work/RUN.BAT"
cat >"$work/dosbox.conf" <<CONF
[cpu]
cycles=max
[autoexec]
mount c "$work"
c:
RUN.BAT
CONF

start=$(date +%s%N)
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 dosbox -conf "$work/dosbox.conf" -noconsole \
  >"$work/dosbox.log" 2>&1 || true
echo "DOSBox ran ${#runs[@]} runs headless in $((($(date +%s%N) - start) / 1000000)) ms" >&2

same_screen() {  # run-number attribute
  "$model" "$work/K$1.TXT" "$2" "$work/M$1.BIN"
  screen_matches "$work/S$1.BIN" "$work/M$1.BIN" "$work/dosbox.log"
}
exit_code_zero() {  # run-number
  why="ERRORLEVEL 1 or more"
  [ ! -s "$work/E$1.TXT" ]
}

i=0
for r in "${runs[@]}"; do
  i=$((i + 1))
  IFS='|' read -r name attr whole prefix <<<"$r"
  if ((whole)); then
    check "$name: after ${prefix:-no keys}, leaving: the screen" same_screen "$i" "$attr"
    check "$name: exit code 0" exit_code_zero "$i"
  else
    check "$name: after ${prefix:-no keys}, Ctrl-C" same_screen "$i" "$attr"
  fi
done

# --- Typed keys: DOSBox in a window under Xvfb, keys typed with xdotool,
# through the BIOS and DOS as a keyboard's are. Ctrl-C ends each run but
# the last (which Esc ends) with its frame kept.
typed_keys=("ctrl+c" "Down ctrl+c" "Next ctrl+c" "End ctrl+c" "Escape")
typed_codes=('\003' '\0P\003' '\0Q\003' '\0O\003' '\033')
typed_names=("the start screen" "Down" "PageDown" "End" "Esc")
{
  echo "@ECHO OFF"
  for i in "${!typed_keys[@]}"; do
    printf 'CLS\r\nQDOC\r\nIF ERRORLEVEL 1 ECHO exit code>ET%d.TXT\r\nSCRDUMP T%d.BIN\r\n' "$i" "$i"
  done
  echo "EXIT"
} >"$work/TYPED.BAT"
sed -e 's/^RUN.BAT$/TYPED.BAT/' "$work/dosbox.conf" >"$work/typed.conf"
start_xvfb "$work" 1024x768x24
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$build_log"' EXIT
SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$work/typed.conf" -noconsole >"$work/typed.log" 2>&1 &
box=$!
window=$(timeout 20 xdotool search --sync --name DOSBox | head -1) || window=
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window"
  sleep 1.5  # the batch file starts the first run
  for i in "${!typed_keys[@]}"; do
    for key in ${typed_keys[i]}; do
      xdotool key "$key"
      sleep 0.3
    done
    WAIT_SECONDS=10 waits_for "the screen after ${typed_keys[i]}" test -f "$work/T$i.BIN" || break
    sleep 0.5  # the next run starts
  done
fi
wait "$box" || true
kill "$xvfb_pid" 2>/dev/null || true
typed_screen() {  # index
  # shellcheck disable=SC2059
  printf "${typed_codes[$1]}" >"$work/KT$1.TXT"
  "$model" "$work/KT$1.TXT" 07 "$work/MT$1.BIN"
  screen_matches "$work/T$1.BIN" "$work/MT$1.BIN" "$work/typed.log" && return
  [ -f "$work/T$1.BIN" ] || why+=" (window: ${window:-none})"
  return 1
}
for i in "${!typed_keys[@]}"; do
  check "typed keys: ${typed_names[i]} (${typed_keys[i]})" typed_screen "$i"
done
typed_exit_zero() {
  why="ERRORLEVEL 1 or more"
  [ -f "$work/T4.BIN" ] && [ ! -s "$work/ET4.TXT" ]
}
check "typed keys: Esc leaves with exit code 0" typed_exit_zero

source "$root/tests/dos/real_pc.sh"

summary
