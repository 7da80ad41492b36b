#!/usr/bin/env bash
# Makes the README's picture of the window: starts the program on a private
# X server at 96 dpi (no window manager, so the picture is the client area
# without a frame), types the sample system x+y+z=6, x-y+z=2, 2x+y-z=1 with
# real key events, Tab by Tab, presses Return on the button, and saves the
# window as a PNG.
#
#   scripts/screenshot.sh BUILD_DIR [OUT.png]     (OUT.png: docs/screenshot.png)
#
# Needs Xvfb, xdotool and ImageMagick's import. Fails when the window does
# not appear or when no red answer text is to be seen after the solve.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 BUILD_DIR [OUT.png]" >&2
  exit 2
fi
if ! build=$(cd "$1" 2>/dev/null && pwd); then
  echo "screenshot: no build directory $1" >&2
  exit 2
fi
program=$build/ui/system-solver
out=${2:-$root/docs/screenshot.png}
if [[ ! -x $program ]]; then
  echo "screenshot: $program is missing; build the ui first" >&2
  exit 2
fi
for command in Xvfb xdotool import; do
  if ! command -v "$command" >/dev/null; then
    echo "screenshot: $command is not installed" >&2
    exit 2
  fi
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  if [[ -n $program_pid ]]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# shellcheck source=private-xvfb.sh
source "$(dirname "$0")/private-xvfb.sh"
start_private_xvfb "$work" -dpi 96 || { echo "screenshot: no X server" >&2; exit 2; }

# The pointer stays off the window, so that no control shows a hover look.
xdotool mousemove 0 0

"$program" 2>"$work/program.log" &
program_pid=$!
if ! window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" | head -n 1) || [[ -z $window ]]; then
  echo "screenshot: the window did not appear:" >&2
  cat "$work/program.log" >&2
  exit 1
fi
# Without a window manager the program gives itself the keyboard focus;
# make sure of it before typing.
xdotool windowfocus --sync "$window"
sleep 0.3

# Edit1 ... Edit12 row by row (a, b, c, d of each equation), then the button.
coefficients=(1 1 1 6  1 -1 1 2  2 1 -1 1)
for text in "${coefficients[@]}"; do
  xdotool type --delay 30 -- "$text"
  xdotool key --delay 30 Tab
done
xdotool key --delay 30 Return
sleep 0.5

if ! kill -0 "$program_pid" 2>/dev/null; then
  echo "screenshot: the program ended:" >&2
  cat "$work/program.log" >&2
  exit 1
fi

# The answer label starts at (16, 184); its text is pure red.
red=$(import -window "$window" -crop 254x100+16+184 +repage -depth 8 txt:- | grep -ci "#FF0000" || true)
if [[ $red -eq 0 ]]; then
  echo "screenshot: no red answer text after the solve" >&2
  exit 1
fi

mkdir -p "$(dirname "$out")"
# Without date chunks and profiles the same window gives the same file.
import -window "$window" -strip -define png:exclude-chunks=date,time "$work/window.png"
mv "$work/window.png" "$out"
echo "screenshot: wrote $out ($(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p') pixels)"
