# Counted checks for the test scripts that drive a build under an emulator
# (tests/wine/run.sh, tests/dos/run.sh, tests/web/run.sh). Source it, then:
# check NAME CMD... (CMD may set why= to explain a failure), and summary to
# end; build WHAT CMD... for a build step before them; waits_for WHAT CMD...
# for a bounded wait, start_xvfb DIR for an X server of its own.
build_log=$(mktemp)  # the last build step's output; the script removes it
build() {  # what command...: a build step, its output shown only when it fails, which ends the script
  local what=$1
  shift
  if ! "$@" >"$build_log" 2>&1; then
    cat "$build_log" >&2
    echo "FAIL building $what" >&2
    exit 1
  fi
}
passed=0
failed=0
check() {  # name command...: one check, counted
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name" >&2
    [ -n "${why:-}" ] && printf '%s\n' "$why" | sed 's/^/     /' >&2
  fi
  why=
}
summary() {  # prints the counts; fails when any check did
  echo "$passed passed, $failed failed"
  ((failed == 0))
}

# waits_for WHAT CMD...: runs CMD until it holds, for WAIT_SECONDS (30) at
# most, never a fixed sleep; on the deadline sets why= (keeping what CMD
# set) and fails. WAIT_STEP is the pause between tries (0.05 s).
waits_for() {
  local what=$1 until=$((SECONDS + ${WAIT_SECONDS:-30}))
  shift
  until "$@"; do
    if ((SECONDS >= until)); then
      why="never: $what${why:+$'\n'$why}"
      return 1
    fi
    sleep "${WAIT_STEP:-0.05}"
  done
}

# start_xvfb WORKDIR [GEOMETRY]: an X server on a display it picks itself
# (-displayfd, so two runs at once never share one), exported as DISPLAY,
# its pid in xvfb_pid for the caller's cleanup; waits until it answers.
xvfb_pid=
start_xvfb() {
  local work=$1 geometry=${2:-1280x1024x24}
  rm -f "$work/xvfb.display"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$geometry" \
    3>"$work/xvfb.display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local until=$((SECONDS + 30))
  until [ -s "$work/xvfb.display" ]; do
    if ((SECONDS >= until)) || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start:" >&2
      cat "$work/xvfb.log" >&2
      return 1
    fi
    sleep 0.05
  done
  DISPLAY=:$(head -n 1 "$work/xvfb.display")
  export DISPLAY
}
