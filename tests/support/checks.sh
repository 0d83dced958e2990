# Counted checks for the test scripts that drive a build under an emulator
# (tests/wine/run.sh, tests/dos/run.sh). Source it, then: check NAME CMD...
# (CMD may set why= to explain a failure), and summary to end.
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
