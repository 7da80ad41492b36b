#!/usr/bin/env bash
# The program as a user starts it follows the desktop's format setting, and
# a change of it while the window runs, on a Plasma session (the formats
# file, replaced) and on a GNOME session (GSettings on its keyfile backend,
# written by the gsettings tool): under a private Xvfb with a private
# XDG_CONFIG_HOME, "1,5" in a field is a data error while the setting says
# C.UTF-8; after it changes to ru_RU.UTF-8, a press of the button once the
# change has reached the program solves the same fields (red answer text in
# the answer label, no box), with no restart.
#
# Usage: desktop_settings_program_test.sh PATH/TO/system-solver
# Needs Xvfb, xdotool, ImageMagick (import, convert), gsettings and the
# org.gnome.system.locale schema.
set -euo pipefail
program=$1

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
# shellcheck source=../support/locales.sh
source "$(dirname "$0")/../support/locales.sh"
require_locales ru_RU.UTF-8
xvfb_session program_pid || fail "no private X server"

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
box_open() { program_windows | grep -qvx "$window"; }
# await_box open|closed: until the box is so and the keys sent next go to
# it (open) or to the main window (closed).
await_box() {
  local deadline=$((SECONDS + window_deadline))
  until { [[ $1 == open ]] && box_open; } || { [[ $1 == closed ]] && ! box_open; }; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  if [[ $1 == open ]]; then
    await_focus "$(program_windows | grep -vx "$window" | head -n 1)"
  else
    await_focus "$window"
  fi
}
# The answer label's place, from the window's description.
eval "$("${FORM_VALUES:?FORM_VALUES must name the form_values program}")"

# press_solve: Return on the button, then waits for its outcome: sets
# outcome to "answer" (red text in the answer label) or "box" (the
# data-error box, left open with the focus).
press_solve() {
  local deadline=$((SECONDS + window_deadline))
  xdotool key Return
  while :; do
    if box_open; then
      await_box open 2>"$work/wait.log" || fail "$XDG_CURRENT_DESKTOP: the box: $(cat "$work/wait.log")"
      outcome=box
      return
    fi
    shoot
    if (($(red_pixels $((X + ANSWER_LEFT)) $((Y + ANSWER_TOP)) 200 "$ANSWER_HEIGHT") > 30)); then
      outcome=answer
      return
    fi
    ((SECONDS < deadline)) || fail "$XDG_CURRENT_DESKTOP: neither an answer nor a box after Return"
    sleep 0.05
  done
}

for XDG_CURRENT_DESKTOP in KDE GNOME; do
  export XDG_CURRENT_DESKTOP
  formats C.UTF-8
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  await_program_window "$program_pid" "$work/program.log" 2>"$work/wait.log" || fail "$(cat "$work/wait.log")"

  # 1.5 x = 2.25, y = 2, z = 3, with a decimal comma.
  xdotool windowfocus --sync "$window"
  await_focus "$window" 2>"$work/wait.log" || fail "$(cat "$work/wait.log")"
  for text in 1,5 0 0 2,25 0 1 0 2 0 0 1 3; do
    xdotool type --delay 10 -- "$text"
    xdotool key Tab
  done
  press_solve
  [[ $outcome == box ]] || fail "$XDG_CURRENT_DESKTOP: \"1,5\" was read although the setting says C.UTF-8"
  xdotool key Return
  await_box closed 2>"$work/wait.log" || fail "$XDG_CURRENT_DESKTOP: the box did not close: $(cat "$work/wait.log")"
  echo "ok: $XDG_CURRENT_DESKTOP: under the setting's C.UTF-8 a decimal comma is a data error"

  # The notice reaches the program some time after the change; a press
  # before it may still see the old setting (a box, closed again), and one
  # after it must solve the same fields.
  formats ru_RU.UTF-8
  presses=1
  deadline=$((SECONDS + window_deadline))
  press_solve
  until [[ $outcome == answer ]]; do
    xdotool key Return
    await_box closed 2>"$work/wait.log" || fail "$XDG_CURRENT_DESKTOP: the box did not close: $(cat "$work/wait.log")"
    ((SECONDS < deadline)) ||
      fail "$XDG_CURRENT_DESKTOP: $presses presses after the setting changed to ru_RU.UTF-8 and the fields are still a data error"
    ((++presses))
    press_solve
  done
  box_open && fail "$XDG_CURRENT_DESKTOP: an answer and a box at once"
  echo "ok: $XDG_CURRENT_DESKTOP: after the setting changed to ru_RU.UTF-8 the press solves with a decimal comma" \
    "(press $presses after the change)"
  stop_processes "$program_pid"
  program_pid=
done
