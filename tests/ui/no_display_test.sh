#!/usr/bin/env bash
# Started where there is no display to show its window on, the program says
# so in one line on standard error and exits with a non-zero status, instead
# of Qt's abort with its page of advice.
# Usage: no_display_test.sh PATH/TO/system-solver
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME PATTERN ENV-ARGS... : runs the program under `env ENV-ARGS`.
expect() {
  local name=$1 pattern=$2
  shift 2
  local status=0
  timeout 30 env "$@" "$program" >"$work/out" 2>"$work/err" || status=$?
  local lines
  lines=$(wc -l <"$work/err")
  if [[ $status -eq 0 || $status -eq 124 || $status -ge 128 ]]; then
    echo "FAIL: $name: exit status $status, expected a plain non-zero exit"
    failures=$((failures + 1))
  elif [[ $lines -ne 1 ]] || ! grep -q -- "$pattern" "$work/err"; then
    echo "FAIL: $name: expected one line matching '$pattern' on stderr, got $lines:"
    sed 's/^/    /' "$work/err"
    failures=$((failures + 1))
  elif [[ -s "$work/out" ]]; then
    echo "FAIL: $name: wrote to stdout"
    failures=$((failures + 1))
  else
    echo "ok: $name (status $status): $(cat "$work/err")"
  fi
}

expect "no display at all" "^system-solver: no graphical display available (DISPLAY is not set)$" \
  -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
expect "an X display that cannot be reached" "^system-solver: no graphical display available .*:99999" \
  -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:99999
expect "the X platform asked for without a display" "^system-solver: no graphical display available .*xcb" \
  -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
expect "a Wayland display that cannot be reached" \
  "^system-solver: no graphical display available (cannot connect to the Wayland display \"wayland-absent\")$" \
  -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-absent XDG_RUNTIME_DIR="$work"

exit $((failures > 0))
