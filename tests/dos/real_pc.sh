# shellcheck shell=bash disable=SC2154,SC2034  # sourced: run.sh gives the variables, check reads why
# The DOSBox tests of what a real PC's BIOS and DOS ask of the reader,
# sourced by tests/dos/run.sh (which gives $work, $model, $dos, check and
# differences): < NUL and < AUX end at once; the interrupt vectors the
# reader hooks are put back on every way out; Ctrl-C and Ctrl-Break keep
# the frame; keys typed behind Esc are left for the next program; every
# screen under a resident program that changes the upper halves of 32-bit
# registers across BIOS and DOS calls; too little memory refused before
# anything is written, and just enough used without writing past it;
# mode 7 on a monochrome adapter; 8086 code up to the processor check.

cp "$dos"/tool/{KEYFEED,KEYDUMP,TRASH,VECDUMP,HOLE}.COM "$work/"

session() {  # name machine lines...: runs the lines in a DOSBox session of their own, headless
  local name=$1 machine=$2
  shift 2
  {
    echo "@ECHO OFF"
    printf '%s\r\n' "$@"
    echo "EXIT"
  } >"$work/$name.BAT"
  cat >"$work/$name.conf" <<CONF
[dosbox]
machine=$machine
[cpu]
cycles=max
[autoexec]
mount c "$work"
c:
$name.BAT
CONF
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$work/$name.conf" -noconsole \
    >"$work/$name.log" 2>&1 || true
}
screen_is() {  # dos-screen keys(printf format) [mode]: the screen is the model's after those codes
  # shellcheck disable=SC2059
  printf "$2" >"$work/$1.keys"
  "$model" "$work/$1.keys" 07 "$work/$1.model" ${3:+"$3"}
  screen_matches "$work/$1" "$work/$1.model"
}
exit_zero() {  # name: no ERRORLEVEL 1 was noted for the run
  why="ERRORLEVEL 1 or more"
  [ ! -s "$work/$1.ERR" ]
}
errorlevel() {  # lines for the batch file: the run's error level into NAME.ERR when 1 or more
  printf 'IF ERRORLEVEL 1 ECHO %s>%s.ERR' "$1" "$1"
}

# --- Ways out: each leaves the vectors of int 1Bh, 23h and 24h as they were.
printf '\0Q' >"$work/PGDN.TXT"
symbol() {  # name: its value in the reader's linked image, in hex
  nm "$dos/viewer/quillabentrox-doc" | awk -v s="$1" '$3 == s { print $1 }'
}
hole_setup "$dos/viewer/quillabentrox-doc" "$work/HOLEKEYS.TXT"
# Each run starts on a cleared screen: the normal colours are those under
# the cursor, which a kept frame leaves on its key-help bar.
session WAYS svga_s3 \
  "CLS" "VECDUMP BNUL.BIN" "QDOC < NUL" "$(errorlevel INNUL)" "SCRDUMP INNUL.BIN" "VECDUMP VNUL.BIN" \
  "CLS" "VECDUMP BAUX.BIN" "QDOC < AUX" "$(errorlevel INAUX)" "SCRDUMP INAUX.BIN" "VECDUMP VAUX.BIN" \
  "CLS" "KEYFEED dx" "VECDUMP BESC.BIN" "QDOC" "$(errorlevel ESC)" "SCRDUMP ESC.BIN" "VECDUMP VESC.BIN" \
  "CLS" "KEYFEED dc" "VECDUMP BCTRLC.BIN" "QDOC" "$(errorlevel CTRLC)" "SCRDUMP CTRLC.BIN" "VECDUMP VCTRLC.BIN" \
  "CLS" "KEYFEED db" "VECDUMP BBREAK.BIN" "QDOC" "$(errorlevel BREAK)" "SCRDUMP BREAK.BIN" "VECDUMP VBREAK.BIN" \
  "CLS" "KEYFEED d[xamz]" "QDOC" "$(errorlevel AHEAD)" "KEYDUMP AHEAD.KEY" "SCRDUMP AHEAD.BIN" \
  "CLS" "VECDUMP BEND.BIN" "QDOC < PGDN.TXT" "$(errorlevel END)" "VECDUMP VEND.BIN" \
  "${hole_lines[@]}"

# (Names of devices, NUL and AUX, cannot name files.)
check "< NUL ends at once, as an empty file: the screen" screen_is INNUL.BIN ''
check "< NUL: exit code 0" exit_zero INNUL
check "< AUX ends at its end of input: the screen" screen_is INAUX.BIN ''
check "< AUX: exit code 0" exit_zero INAUX
check "typed Down, Esc: the screen" screen_is ESC.BIN '\0P\033'
check "typed Down, Esc: exit code 0" exit_zero ESC
check "PgDn, then the end of redirected input: exit code 0" exit_zero END
check "typed Down, Ctrl-C: the frame kept, nothing written over it" screen_is CTRLC.BIN '\0P\003'
check "typed Down, Ctrl-C: exit code 0" exit_zero CTRLC
check "typed Down, Ctrl-Break: the frame kept, nothing written over it" screen_is BREAK.BIN '\0P\003'
check "typed Down, Ctrl-Break: exit code 0" exit_zero BREAK
# Esc, a, m and z typed at once: the reader takes Esc and the one code
# waiting right behind it, and the next program finds m and z.
keys_left() {  # file want(hex bytes): the keys KEYDUMP found, scan code and character each
  local got
  got=$(od -An -tx1 "$work/$1" 2>/dev/null | tr -s ' \n' ' ')
  why="found [${got# }] (want [$2])"
  [ "${got# }" = "$2 " ]
}
check "keys typed behind Esc: the screen" screen_is AHEAD.BIN '\0P\033'
check "keys typed behind Esc: exit code 0" exit_zero AHEAD
check "keys typed behind Esc: all but the one code behind it left for the next program" keys_left AHEAD.KEY "6d 32 7a 2c"
for way in NUL AUX ESC CTRLC BREAK END; do
  check "vectors, break bit and memory put back after ${way/END/the end of input}" machine_state_back "$work/B$way.BIN" "$work/V$way.BIN"
done
hole_checks "$work" "$work/HOLEKEYS.TXT" "$work/WAYS.log"

# --- Every screen again under TRASH, which changes the upper halves of
# EBX, ESI, EDI and EBP across every int 10h, 16h and 21h, and a typed run.
mapfile -t trashed < <(sed -e '1d' -e '$d' -e 's/SCRDUMP S/SCRDUMP X/' -e 's/>E\([0-9]*\)\.TXT/>F\1.TXT/' "$work/RUN.BAT" | tr -d '\r')
session TRASHED svga_s3 TRASH "${trashed[@]}" "CLS" "KEYFEED dndc" "QDOC" "SCRDUMP XTYPED.BIN"
trashed_screen() {  # run-number
  screen_matches "$work/X$1.BIN" "$work/M$1.BIN" "$work/TRASHED.log"
}
i=0
for r in "${runs[@]}"; do
  i=$((i + 1))
  IFS='|' read -r name _ whole prefix <<<"$r"
  check "registers changed across calls: $name, ${prefix:-no keys}: the screen" trashed_screen "$i"
  if ((whole)); then
    check "registers changed across calls: $name: exit code 0" test ! -s "$work/F$i.TXT"
  fi
done
check "registers changed across calls: typed Down, PageDown, Down, Ctrl-C: the screen" screen_is XTYPED.BIN '\0P\0Q\0P\003'

# --- A monochrome adapter: mode 7 kept, the frame at B000h; a colour VGA
# started in mode 7 gets colour text.
printf '\003' >"$work/MONO0.TXT"
printf '\0Q\0P\003' >"$work/MONO1.TXT"
printf '\0Q\033' >"$work/MONO2.TXT"
session MONO hercules "CLS" "QDOC < MONO0.TXT" "SCRDUMP MONO0.BIN" "CLS" "QDOC < MONO1.TXT" "SCRDUMP MONO1.BIN" \
  "CLS" "KEYFEED dnpx" "QDOC" "SCRDUMP MONO3.BIN" "CLS" "QDOC < MONO2.TXT" "$(errorlevel MONO2)" "SCRDUMP MONO2.BIN"
check "monochrome adapter: the start screen (Ctrl-C)" screen_is MONO0.BIN '\003' 7
check "monochrome adapter: PageDown, Down, Ctrl-C" screen_is MONO1.BIN '\0Q\0P\003' 7
check "monochrome adapter: typed Down, PageDown, PageUp, then Esc" screen_is MONO3.BIN '\0P\0Q\0I\033' 7
check "monochrome adapter: PageDown, Esc: the screen" screen_is MONO2.BIN '\0Q\033' 7
check "monochrome adapter: exit code 0" exit_zero MONO2
session VGA7 svga_s3 "SCRDUMP /M7" "QDOC < MONO0.TXT" "SCRDUMP VGA7.BIN"
check "a colour VGA started in mode 7: mode 2, the start screen (Ctrl-C)" screen_is VGA7.BIN '\003'


# --- The start up to the processor check, and the refusals, in 8086
# code: no 32-bit register or prefix, no instruction a later processor
# brought (an immediate push or shift, a 32-bit or far conditional jump).
only_8086() {  # from-symbol to-symbol
  local elf="$dos/viewer/quillabentrox-doc" from to code bad
  from=$(symbol "$1")
  to=$(symbol "$2")
  if [ -z "$from" ] || [ -z "$to" ]; then
    why="no symbols $1, $2"
    return 1
  fi
  code=$(objdump -d -m i8086 --start-address="0x$from" --stop-address="0x$to" "$elf" | awk -F'\t' 'NF >= 3')
  bad=$(awk -F'\t' '{
      split($3, w, " "); op = w[1]; args = substr($3, length(op) + 1)
      if (op !~ /^(cld|pushf|popf|push|pop|mov|and|or|xor|cmp|test|sub|add|shl|int|jmp|je|jz|jne|jb|jae)$/ ||
          args ~ /%e/ || (op == "push" && args ~ /\$/) || (op == "shl" && args !~ /%cl/) || $2 ~ /^(66|67|0f) /) print
    }' <<<"$code")
  why="not 8086 code: ${bad:-none found at all}"
  [ "$(wc -l <<<"$code")" -gt 5 ] && [ -z "$bad" ]
}
check "8086 code up to the processor and memory checks" only_8086 _start __start_8086_end
check "8086 code for the refusals" only_8086 __start_refusals __start_refusals_end
