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
form_values=$build/tests/ui/form_values
out=${2:-$root/docs/screenshot.png}
for tool in "$program" "$form_values"; do
  if [[ ! -x $tool ]]; then
    echo "screenshot: $tool is missing; build the ui and its tests first" >&2
    exit 2
  fi
done
# The window's colour and the answer's place, from its description.
eval "$("$form_values")"
# shellcheck source=private-xvfb.sh
source "$(dirname "$0")/private-xvfb.sh"
if ! missing=$(missing_commands Xvfb xdotool import convert); then
  echo "screenshot: not installed: $missing" >&2
  exit 2
fi

work=$(mktemp -d)
xvfb_pid=
program_pid=
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  stop_processes "$program_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

start_private_xvfb "$work" -dpi 96 || { echo "screenshot: no X server" >&2; exit 2; }

# The pointer stays off the window, so that no control shows a hover look.
xdotool mousemove 0 0

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
if ! await_program_window "$program_pid" "$work/program.log" 2>"$work/wait.log"; then
  echo "screenshot: $(cat "$work/wait.log")" >&2
  exit 1
fi
# Without a window manager the program gives itself the keyboard focus;
# make sure of it before typing, and of the first frame before the picture.
xdotool windowfocus --sync "$window"
if ! await_focus "$window" 2>"$work/wait.log" || ! await_pixel $((X + 4)) $((Y + FORM_HEIGHT - 15)) "$FORM_BACKGROUND" 2>>"$work/wait.log"; then
  echo "screenshot: $(cat "$work/wait.log")" >&2
  exit 1
fi

# Edit1 ... Edit12 row by row (a, b, c, d of each equation), then the button.
coefficients=(1 1 1 6  1 -1 1 2  2 1 -1 1)
for text in "${coefficients[@]}"; do
  xdotool type --delay 30 -- "$text"
  xdotool key --delay 30 Tab
done
xdotool key --delay 30 Return

# The answer label's text is red. The window comes
# to the screen a whole frame at a time, so once red shows there the whole
# answer does.
if ! await_red_pixels 30 $((X + ANSWER_LEFT)) $((Y + ANSWER_TOP)) 254 100 2>"$work/wait.log"; then
  echo "screenshot: no red answer text after the solve: $(cat "$work/wait.log")" >&2
  exit 1
fi

mkdir -p "$(dirname "$out")"
# Without date chunks and profiles the same window gives the same file.
import -window "$window" -strip -define png:exclude-chunks=date,time "$work/window.png"
mv "$work/window.png" "$out"
echo "screenshot: wrote $out ($(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p') pixels)"
