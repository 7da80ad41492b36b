#!/usr/bin/env bash
# The window on a real X server (Xvfb, no window manager): the program is
# started as a user starts it, a system is typed into its fields with real
# key events and solved with Return on the button, and screenshots are
# checked pixel by pixel -- the window's place and size, its sky-blue
# background, and red answer text inside the answer label after the solve.
# The answer's and the heading's text is measured in the screenshot too
# (window_text_probe): bold strokes heavier than the operators', letters
# at their face's gaps.
# Then once more on a 192-dpi screen (Xft.dpi, which Qt turns into a device
# pixel ratio of 2): twice the size, the same place on the screen, and the
# same text checks.
#
# Finally the close box: a close request ends the program at once, with
# status 0 and without a question; also when it was started with standard
# error closed.
#
# Usage: xvfb_window_test.sh PATH/TO/system-solver PATH/TO/send_close_request
#        PATH/TO/window_text_probe
# Needs Xvfb, xdotool, xprop and ImageMagick (import, convert).
set -euo pipefail
program=$1
close_request=$2
text_probe=$3

for tool in Xvfb xdotool xprop import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (install xvfb, xdotool, x11-utils and imagemagick)" >&2
    exit 1
  fi
done

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  set +e
  stop_processes "$program_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  trap - EXIT
  echo "FAIL: $*" >&2
  if [[ -f $work/shot.png && -n ${KEEP_SCREENSHOT:-} ]]; then cp "$work/shot.png" "$KEEP_SCREENSHOT"; fi
  cleanup
  exit 1
}

# Without -noreset the server would reset, and forget the root window's
# properties, each time its last client leaves.
start_private_xvfb "$work" -noreset 2>"$work/start.log" || fail "$(cat "$work/start.log")"

start_program() {
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Система уравнений$' | head -n 1) ||
    fail "no window titled «Система уравнений» appeared; the program said: $(cat "$work/program.log")"
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
}

stop_program() {
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

shoot() { import -window root "$work/shot.png"; }

# pixel X Y: the colour at screen coordinates as RRGGBB.
pixel() {
  convert "$work/shot.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- |
    sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr a-f A-F
}

# red_pixels X Y W H: how many clearly red pixels the area holds.
red_pixels() {
  convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 + 0 >= 200 && $4 + 0 <= 90 && $5 + 0 <= 90 { n++ } END { print n + 0 }'
}

# ---- at 96 dpi
start_program
[[ "$X,$Y $WIDTH x $HEIGHT" == "309,260 270 x 345" ]] ||
  fail "window at $X,$Y sized $WIDTH x $HEIGHT, expected 309,260 sized 270 x 345"

shoot
[[ $(pixel $((X + 4)) $((Y + 330))) == A6CAF0 ]] || fail "background is #$(pixel $((X + 4)) $((Y + 330))), not #A6CAF0"
[[ $(pixel $((X + 53)) $((Y + 63))) == FFFFFF ]] || fail "Edit1 is not white inside"
label5=($((X + 16)) $((Y + 184)) 200 64)
[[ $(red_pixels "${label5[@]}") -eq 0 ]] || fail "red pixels in the answer label before any solve"

# type_and_solve X Y W H: types the sample system into the fields and
# presses Return on the button, then waits for red text in the answer
# label's area (screen pixels); sets red and leaves the shot in shot.png.
type_and_solve() {
  # Without a window manager nothing activates the window; a user's click
  # would. Edit1 has the focus within it.
  xdotool windowfocus --sync "$window"
  # x + y + z = 6, x - y + z = 2, 2x + y - z = 1
  for text in 1 1 1 6 1 -1 1 2 2 1 -1 1; do
    xdotool type --delay 20 -- "$text"
    xdotool key Tab
  done
  xdotool key Return  # the focus is on the button now
  red=0
  for _ in $(seq 50); do
    shoot
    red=$(red_pixels "$@")
    [[ $red -gt 30 ]] && break
    sleep 0.1
  done
  [[ $red -gt 30 ]] || fail "no red answer in the answer label after the solve ($red red pixels)"
}

# check_text SCALE: the heading and the answer measured in the shot by a
# headless copy of the window at the same scale.
check_text() {
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$1 "$text_probe" "$work/shot.png" "$X" "$Y" $'Ответ:\rx=1\ry=2\rz=3' \
    >"$work/probe.log" 2>&1 || fail "the window's text at scale $1: $(grep -v '^QStandardPaths' "$work/probe.log")"
  sed -n 's/^/ok: /p' "$work/probe.log" | grep -v QStandardPaths
}

type_and_solve "${label5[@]}"
[[ $(red_pixels $((X + 16)) $((Y + 250)) 200 40) -eq 0 ]] || fail "red pixels below the answer's four lines"
[[ $(pixel $((X + 4)) $((Y + 330))) == A6CAF0 ]] || fail "background changed after the solve"
echo "ok: window at $X,$Y, $WIDTH x $HEIGHT, $red red answer pixels after typing and solving"
check_text 1

# box_window: the id of the open message box (another window with the same
# title), or nothing.
# True once the program has ended, within 5 s.
program_ends() {
  for _ in $(seq 50); do
    kill -0 "$program_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

box_window() {
  xdotool search --onlyvisible --name '^Система уравнений$' 2>/dev/null | grep -vx "$window" | head -n 1 || true
}
wait_for_box() {  # wait_for_box open|closed; sets box
  for _ in $(seq 50); do
    box=$(box_window)
    [[ $1 == open && -n $box ]] && return
    [[ $1 == closed && -z $box ]] && return
    sleep 0.1
  done
  fail "the data-error box did not become $1"
}

# A data error: the box opens centred on the screen; Escape closes it and
# the focus is back on the button, so Return opens it again, and Return
# (its default button) closes it. The answer stays as it was.
xdotool key Tab
xdotool type --delay 20 abc
xdotool key shift+Tab Return
wait_for_box open
eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/BOX_/')"
((BOX_X * 2 + BOX_WIDTH >= 1280 - 2 && BOX_X * 2 + BOX_WIDTH <= 1280 + 2 &&
  BOX_Y * 2 + BOX_HEIGHT >= 1024 - 2 && BOX_Y * 2 + BOX_HEIGHT <= 1024 + 2)) ||
  fail "the box at $BOX_X,$BOX_Y sized $BOX_WIDTH x $BOX_HEIGHT is not centred on the 1280 x 1024 screen"
xdotool key Escape
wait_for_box closed
xdotool key Return
wait_for_box open
xdotool key Return
wait_for_box closed
shoot
[[ $(red_pixels "${label5[@]}") -eq $red ]] || fail "the answer changed after the data error"
echo "ok: the data-error box opened centred at $BOX_X,$BOX_Y and closed by Escape and by Return"

# The close box, with text still in the fields: the program ends by itself.
"$close_request" "$window" || fail "could not send the close request"
if ! program_ends; then
  [[ -n $(box_window) ]] && fail "closing the window opened another window"
  fail "the program did not end after the close request"
fi
status=0
wait "$program_pid" || status=$?
program_pid=
[[ $status -eq 0 ]] || fail "the program ended with status $status after the close request"
echo "ok: the close request ended the program with status 0"

# Started with standard error closed and no runtime directory (so that Qt
# warns at once): the window still comes up and closes normally, instead of
# the X connection taking descriptor 2 and the warning going into it.
env -u XDG_RUNTIME_DIR "$program" >"$work/program.log" 2>&- &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Система уравнений$' | head -n 1) ||
  fail "with standard error closed no window appeared"
"$close_request" "$window" || fail "could not send the close request"
program_ends || fail "with standard error closed the program hangs after the close request"
status=0
wait "$program_pid" || status=$?
program_pid=
[[ $status -eq 0 ]] || fail "with standard error closed the program ended with status $status"
echo "ok: started with standard error closed, the window came up and closed with status 0"

# ---- at 192 dpi
xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192"
start_program
[[ "$WIDTH x $HEIGHT" == "540 x 690" ]] || fail "at 192 dpi the client area is $WIDTH x $HEIGHT, expected 540 x 690"
# Qt's logical coordinates are half the screen's, so an odd coordinate
# lands one screen pixel off.
((X >= 308 && X <= 310 && Y == 260)) || fail "at 192 dpi the window is at $X,$Y, expected 309,260 (within a pixel)"
shoot
[[ $(pixel $((X + 8)) $((Y + 660))) == A6CAF0 ]] || fail "at 192 dpi the background is not sky blue"
[[ $(pixel $((X + 106)) $((Y + 126))) == FFFFFF ]] || fail "at 192 dpi Edit1 is not at twice its place"
echo "ok: at 192 dpi the window is at $X,$Y, $WIDTH x $HEIGHT"
type_and_solve $((X + 32)) $((Y + 368)) 400 128
check_text 2
