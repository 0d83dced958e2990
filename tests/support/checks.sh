# Counted checks for the test scripts that drive a build under an emulator
# (tests/wine/run.sh, tests/dos/run.sh, tests/web/run.sh). Source it, then:
# check NAME CMD... (CMD may set why= to explain a failure), and summary to
# end; build WHAT CMD... for a build step before them.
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
