#!/usr/bin/env bash
# The program as a user starts it on a Plasma session whose formats file is
# something no reader should open or follow: a FIFO, and a link to
# /dev/null that other processes write to. Under a private Xvfb, each time
# the window must answer the keyboard (Return on the button with empty
# fields opens the data-error box), end at a close request, and, with the
# device, spend little processor time while a writer streams into it; so
# too with a regular formats file written in a loop. Before, opening the
# FIFO blocked the window for good, and every write to the device reloaded
# the settings: a whole core.
#
# Usage: settings_file_process_test.sh PATH/TO/system-solver PATH/TO/send_close_request
# Needs Xvfb and xdotool.
set -euo pipefail
program=$1
close_request=$2
# Processor time the window may use while the writer streams for
# writer_seconds: a few wake-ups, not a reload per write.
writer_seconds=3
cpu_limit_ms=150

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
xvfb_session writer_pid program_pid || fail "no private X server"
export XDG_CONFIG_HOME=$work/config XDG_CURRENT_DESKTOP=KDE LANG=C.UTF-8
unset LC_ALL LC_NUMERIC
mkdir -p "$XDG_CONFIG_HOME"

# box_window: the open message box (a second window of the program's
# title), or nothing; box_open: whether there is one.
box_window() { program_windows | grep -vx "$window" | head -n 1 || true; }
box_open() { [[ -n $(box_window) ]]; }
# until_true SECONDS COMMAND...: polls COMMAND every tenth of a second.
until_true() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
# cpu_ms: the processor time the program has used so far.
cpu_ms() {
  local fields
  read -ra fields < <(sed 's/^.*) //' "/proc/$program_pid/stat")
  echo $(((fields[11] + fields[12]) * 1000 / $(getconf CLK_TCK)))
}

start_program() {
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  await_program_window "$program_pid" "$work/program.log" 2>"$work/wait.log" || fail "$1: $(cat "$work/wait.log")"
}

# answers_and_closes WHAT: the box comes and goes at Return, and a close
# request ends the program with status 0.
answers_and_closes() {
  xdotool windowfocus --sync "$window"
  await_focus "$window" 2>"$work/wait.log" || fail "$1: $(cat "$work/wait.log")"
  xdotool key --delay 10 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return
  until_true 10 box_open || fail "$1: the window does not answer the keyboard"
  # Return goes to the box only once it has the focus.
  await_focus "$(box_window)" 2>"$work/wait.log" || fail "$1: the box: $(cat "$work/wait.log")"
  xdotool key Return
  until_true 10 eval '! box_open' || fail "$1: the box did not close"
  "$close_request" "$window" || fail "could not send the close request"
  until_true 10 program_ended || fail "$1: the program did not end at a close request"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [[ $status -eq 0 ]] || fail "$1: the program ended with status $status; it said: $(cat "$work/program.log")"
  echo "ok: $1: the window answers and closes"
}

mkfifo "$XDG_CONFIG_HOME/plasma-localerc"
start_program "a FIFO as the formats file"
answers_and_closes "a FIFO as the formats file"

# cpu_under_writes WHAT WRITER: the processor time the running window uses
# while WRITER (a shell loop) runs for writer_seconds stays within the limit.
cpu_under_writes() {
  local before after used
  before=$(cpu_ms)
  bash -c "$2" &
  writer_pid=$!
  sleep "$writer_seconds"  # the measured stretch, not a wait for an event
  after=$(cpu_ms)
  kill "$writer_pid"
  wait "$writer_pid" 2>/dev/null || true
  writer_pid=
  used=$((after - before))
  [[ $used -le $cpu_limit_ms ]] ||
    fail "$1: the window used $used ms of processor time in $writer_seconds s of writes (limit $cpu_limit_ms)"
  echo "ok: $1: $used ms of processor time in $writer_seconds s of writes"
}

rm "$XDG_CONFIG_HOME/plasma-localerc"
ln -s /dev/null "$XDG_CONFIG_HOME/plasma-localerc"
start_program "a link to /dev/null as the formats file"
cpu_under_writes "a link to /dev/null as the formats file" 'while :; do echo x; done >/dev/null'
answers_and_closes "a link to /dev/null as the formats file"

# A regular file written in place without end: its notices give a reload
# ten times a second at most.
rm "$XDG_CONFIG_HOME/plasma-localerc"
printf '[Formats]\nLANG=C.UTF-8\n' >"$XDG_CONFIG_HOME/plasma-localerc"
start_program "a formats file written in a loop"
cpu_under_writes "a formats file written in a loop" \
  'while :; do printf "[Formats]\nLANG=C.UTF-8\n" >"$XDG_CONFIG_HOME/plasma-localerc"; done'
answers_and_closes "a formats file written in a loop"
