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

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
if ! missing=$(missing_commands Xvfb xdotool xprop import convert); then
  echo "FAIL: $missing missing (install xvfb, xdotool, x11-utils and imagemagick)" >&2
  exit 1
fi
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

# The window's places, from its description (FORM_VALUES names the printer).
eval "$("${FORM_VALUES:?FORM_VALUES must name the form_values program}")"

# start_program: the program as a user starts it; returns once its window
# is mapped (window, X, Y, WIDTH, HEIGHT set).
start_program() {
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  await_program_window "$program_pid" "$work/program.log" 2>"$work/wait.log" || fail "$(cat "$work/wait.log")"
}

# await_background WHAT X Y: the window's first frame is on the screen once
# its sky blue shows at X, Y; shot.png holds that frame.
await_background() {
  await_pixel "$2" "$3" "$FORM_BACKGROUND" 2>"$work/wait.log" || fail "$1: $(cat "$work/wait.log")"
}

# ---- at 96 dpi
start_program
expected="$FORM_X,$FORM_Y $FORM_WIDTH x $FORM_HEIGHT"
[[ "$X,$Y $WIDTH x $HEIGHT" == "$expected" ]] || fail "window at $X,$Y sized $WIDTH x $HEIGHT, expected $expected"

await_background "the background is not sky blue" $((X + 4)) $((Y + FORM_HEIGHT - 15))
[[ $(pixel $((X + EDIT1_INSIDE_X)) $((Y + EDIT1_INSIDE_Y))) == FFFFFF ]] || fail "Edit1 is not white inside"
label5=($((X + ANSWER_LEFT)) $((Y + ANSWER_TOP)) 200 "$ANSWER_HEIGHT")
[[ $(red_pixels "${label5[@]}") -eq 0 ]] || fail "red pixels in the answer label before any solve"

# type_and_solve X Y W H: types the sample system into the fields and
# presses Return on the button, then waits for red text in the answer
# label's area (screen pixels); sets red and leaves the shot in shot.png.
type_and_solve() {
  # Without a window manager nothing activates the window; a user's click
  # would. Edit1 has the focus within it.
  xdotool windowfocus --sync "$window"
  await_focus "$window" 2>"$work/wait.log" || fail "$(cat "$work/wait.log")"
  # x + y + z = 6, x - y + z = 2, 2x + y - z = 1
  for text in 1 1 1 6 1 -1 1 2 2 1 -1 1; do
    xdotool type --delay 20 -- "$text"
    xdotool key Tab
  done
  xdotool key Return  # the focus is on the button now
  await_red_pixels 30 "$@" 2>"$work/wait.log" ||
    fail "no red answer in the answer label after the solve: $(cat "$work/wait.log")"
}

# check_text SCALE: the heading and the answer measured in the shot by a
# headless copy of the window at the same scale.
check_text() {
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$1 "$text_probe" "$work/shot.png" "$X" "$Y" $'Ответ:\rx=1\ry=2\rz=3' \
    >"$work/probe.log" 2>&1 || fail "the window's text at scale $1: $(grep -v '^QStandardPaths' "$work/probe.log")"
  sed -n 's/^/ok: /p' "$work/probe.log" | grep -v QStandardPaths
}

type_and_solve "${label5[@]}"
[[ $(red_pixels $((X + ANSWER_LEFT)) $((Y + ANSWER_TOP + ANSWER_HEIGHT + 2)) 200 40) -eq 0 ]] ||
  fail "red pixels below the answer's four lines"
[[ $(pixel $((X + 4)) $((Y + FORM_HEIGHT - 15))) == "$FORM_BACKGROUND" ]] || fail "background changed after the solve"
echo "ok: window at $X,$Y, $WIDTH x $HEIGHT, $red red answer pixels after typing and solving"
check_text 1

# program_ends: true once the program has ended, within the deadline.
program_ends() {
  local deadline=$((SECONDS + window_deadline))
  while kill -0 "$program_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# box_window: the id of the open message box (another window with the same
# title), or nothing.
box_window() { program_windows | grep -vx "$window" | head -n 1 || true; }
# wait_for_box open|closed: sets box. The keys sent next go to the box once
# it is open, to the main window once it has closed, so each wait includes
# the focus.
wait_for_box() {
  local deadline=$((SECONDS + window_deadline))
  while :; do
    box=$(box_window)
    [[ $1 == open && -n $box ]] && break
    [[ $1 == closed && -z $box ]] && break
    ((SECONDS < deadline)) || fail "the data-error box did not become $1 within $window_deadline s"
    sleep 0.05
  done
  if [[ $1 == open ]]; then
    await_focus "$box" 2>"$work/wait.log" || fail "the open box: $(cat "$work/wait.log")"
  else
    await_focus "$window" 2>"$work/wait.log" || fail "after the box closed: $(cat "$work/wait.log")"
  fi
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
# Where the box covered the answer label the window draws it again; the
# label must come back with the answer it had.
deadline=$((SECONDS + window_deadline))
until shoot && [[ $(red_pixels "${label5[@]}") -eq $red ]]; do
  ((SECONDS < deadline)) ||
    fail "the answer changed after the data error ($(red_pixels "${label5[@]}") red pixels, $red before)"
  sleep 0.05
done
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
await_program_window "$program_pid" "$work/program.log" 2>"$work/wait.log" ||
  fail "with standard error closed: $(cat "$work/wait.log")"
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
expected="$((2 * FORM_WIDTH)) x $((2 * FORM_HEIGHT))"
[[ "$WIDTH x $HEIGHT" == "$expected" ]] || fail "at 192 dpi the client area is $WIDTH x $HEIGHT, expected $expected"
# Qt's logical coordinates are half the screen's, so an odd coordinate
# lands one screen pixel off.
((X >= FORM_X - 1 && X <= FORM_X + 1 && Y == FORM_Y)) ||
  fail "at 192 dpi the window is at $X,$Y, expected $FORM_X,$FORM_Y (within a pixel)"
await_background "at 192 dpi the background is not sky blue" $((X + 8)) $((Y + 2 * FORM_HEIGHT - 30))
[[ $(pixel $((X + 2 * EDIT1_INSIDE_X)) $((Y + 2 * EDIT1_INSIDE_Y))) == FFFFFF ]] ||
  fail "at 192 dpi Edit1 is not at twice its place"
echo "ok: at 192 dpi the window is at $X,$Y, $WIDTH x $HEIGHT"
type_and_solve $((X + 2 * ANSWER_LEFT)) $((Y + 2 * ANSWER_TOP)) 400 $((2 * ANSWER_HEIGHT))
check_text 2
