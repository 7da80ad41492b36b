#!/usr/bin/env bash
# The program as a user starts it follows the desktop's format setting, and
# a change of it while the window runs, on a Plasma session (the formats
# file, replaced) and on a GNOME session (GSettings on its keyfile backend,
# written by the gsettings tool): under a private Xvfb with a private
# XDG_CONFIG_HOME, "1,5" in a field is a data error while the setting says
# C.UTF-8; after it changes to ru_RU.UTF-8, the next press of the button
# solves the same fields (red answer text in the answer label, no box).
#
# Usage: desktop_settings_program_test.sh PATH/TO/system-solver
# Needs Xvfb, xdotool, ImageMagick (import, convert), gsettings and the
# org.gnome.system.locale schema.
set -euo pipefail
program=$1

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
  echo "FAIL: $*" >&2
  exit 1
}

start_private_xvfb "$work" 2>"$work/start.log" || fail "$(cat "$work/start.log")"

export XDG_CONFIG_HOME=$work/config GSETTINGS_BACKEND=keyfile LANG=C.UTF-8
unset LC_ALL LC_NUMERIC
mkdir -p "$XDG_CONFIG_HOME"
formats() {  # formats LOCALE: the desktop's setting, changed as the desktop does
  if [[ $XDG_CURRENT_DESKTOP == KDE ]]; then
    printf '[Formats]\nLANG=%s\n' "$1" >"$XDG_CONFIG_HOME/plasma-localerc.new"
    mv "$XDG_CONFIG_HOME/plasma-localerc.new" "$XDG_CONFIG_HOME/plasma-localerc"
  else
    gsettings set org.gnome.system.locale region "$1" || fail "gsettings could not write the region"
  fi
}

# box_open: another window of the program's title (the message box) is shown.
box_open() { xdotool search --onlyvisible --name '^Система уравнений$' 2>/dev/null | grep -qvx "$window"; }
# red_answer_pixels: clearly red pixels in the answer label.
red_answer_pixels() {
  import -window root "$work/shot.png"
  convert "$work/shot.png" -crop "200x64+$((X + 16))+$((Y + 184))" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 + 0 >= 200 && $4 + 0 <= 90 && $5 + 0 <= 90 { n++ } END { print n + 0 }'
}

for XDG_CURRENT_DESKTOP in KDE GNOME; do
  export XDG_CURRENT_DESKTOP
  formats C.UTF-8
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Система уравнений$' | head -n 1) ||
    fail "no window appeared; the program said: $(cat "$work/program.log")"
  eval "$(xdotool getwindowgeometry --shell "$window")"

  # 1.5 x = 2.25, y = 2, z = 3, with a decimal comma.
  xdotool windowfocus --sync "$window"
  for text in 1,5 0 0 2,25 0 1 0 2 0 0 1 3; do
    xdotool type --delay 10 -- "$text"
    xdotool key Tab
done
  xdotool key Return
  for _ in $(seq 50); do box_open && break; sleep 0.1; done
  box_open || fail "$XDG_CURRENT_DESKTOP: \"1,5\" was read although the setting says C.UTF-8"
  xdotool key Return
  for _ in $(seq 50); do box_open || break; sleep 0.1; done
  echo "ok: $XDG_CURRENT_DESKTOP: under the setting's C.UTF-8 a decimal comma is a data error"

  formats ru_RU.UTF-8
  sleep 0.5  # the notice
  xdotool key Return
  red=0
  for _ in $(seq 30); do
    red=$(red_answer_pixels)
    [[ $red -gt 30 ]] && break
    sleep 0.1
done
  box_open && fail "$XDG_CURRENT_DESKTOP: after the setting changed to ru_RU.UTF-8 the fields are still a data error"
  [[ $red -gt 30 ]] || fail "$XDG_CURRENT_DESKTOP: no answer after the setting changed to ru_RU.UTF-8 ($red red pixels)"
  echo "ok: $XDG_CURRENT_DESKTOP: after the setting changed to ru_RU.UTF-8 the next press solves with a decimal comma"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=
done
