#!/usr/bin/env bash
# The program as a user starts it on a Plasma session follows the desktop's
# formats file, and a change of it while the window runs: under a private
# Xvfb with a private XDG_CONFIG_HOME, "1,5" in a field is a data error while
# the file says C.UTF-8; after the file is replaced by one saying
# ru_RU.UTF-8, the next press of the button solves the same fields (red
# answer text in the answer label, no message box).
#
# Usage: desktop_settings_program_test.sh PATH/TO/system-solver
# Needs Xvfb, xdotool and ImageMagick (import, convert).
set -euo pipefail
program=$1

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  set +e
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
start_private_xvfb "$work" 2>"$work/start.log" || fail "$(cat "$work/start.log")"

export XDG_CONFIG_HOME=$work/config XDG_CURRENT_DESKTOP=KDE LANG=C.UTF-8
unset LC_ALL LC_NUMERIC
mkdir -p "$XDG_CONFIG_HOME"
formats() {  # formats LOCALE: replaces the formats file, as the desktop does
  printf '[Formats]\nLANG=%s\n' "$1" >"$XDG_CONFIG_HOME/plasma-localerc.new"
  mv "$XDG_CONFIG_HOME/plasma-localerc.new" "$XDG_CONFIG_HOME/plasma-localerc"
}
formats C.UTF-8

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Система уравнений$' | head -n 1) ||
  fail "no window appeared; the program said: $(cat "$work/program.log")"
eval "$(xdotool getwindowgeometry --shell "$window")"

box_open() { xdotool search --onlyvisible --name '^Система уравнений$' 2>/dev/null | grep -qvx "$window"; }
red_answer_pixels() {
  import -window root "$work/shot.png"
  convert "$work/shot.png" -crop "200x64+$((X + 16))+$((Y + 184))" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 + 0 >= 200 && $4 + 0 <= 90 && $5 + 0 <= 90 { n++ } END { print n + 0 }'
}

# 1.5 x = 2.25, y = 2, z = 3, with a decimal comma.
xdotool windowfocus --sync "$window"
for text in 1,5 0 0 2,25 0 1 0 2 0 0 1 3; do
  xdotool type --delay 10 -- "$text"
  xdotool key Tab
done
xdotool key Return
for _ in $(seq 50); do box_open && break; sleep 0.1; done
box_open || fail "\"1,5\" was read although the formats file says C.UTF-8"
xdotool key Return
for _ in $(seq 50); do box_open || break; sleep 0.1; done
echo "ok: under the formats file's C.UTF-8 a decimal comma is a data error"

formats ru_RU.UTF-8
sleep 0.5  # the file watch's notice
xdotool key Return
red=0
for _ in $(seq 30); do
  red=$(red_answer_pixels)
  [[ $red -gt 30 ]] && break
  sleep 0.1
done
box_open && fail "after the formats file changed to ru_RU.UTF-8 the same fields are still a data error"
[[ $red -gt 30 ]] || fail "no answer after the formats file changed to ru_RU.UTF-8 ($red red pixels)"
echo "ok: after the formats file changed to ru_RU.UTF-8 the next press solves with a decimal comma"
