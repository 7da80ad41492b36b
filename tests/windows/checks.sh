# Sourced by the Windows test scripts: every check prints "ok" or "FAIL"
# with what it saw, and goes on; `finish NAME` ends the script with the
# tally, failing when any check failed.
failures=0
pass() { echo "ok   $1"; }
fail() {
  echo "FAIL $1"
  [[ -n ${2:-} ]] && printf '%s\n' "$2" | sed 's/^/     /'
  failures=$((failures + 1))
}
finish() {
  if ((failures)); then
    echo "$1: $failures check(s) FAILED"
    exit 1
  fi
  echo "$1: every check passed"
}
