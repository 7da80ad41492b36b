# shellcheck shell=bash
# Sourced by the scripts that drive the program on a private X server: the
# server, the program's window, screenshots and their pixels, and the
# clean-up. Every wait here is for something seen on the server, bounded by
# window_deadline seconds (20 unless the caller sets it), after which the
# function says what it saw on standard error and returns 1.
window_deadline=${window_deadline:-20}

# start_private_xvfb WORK_DIR [XVFB_ARGUMENT...] starts Xvfb on the first
# free display (it reports the number on a pipe once it accepts
# connections), sets xvfb_pid, DISPLAY and a private XDG_RUNTIME_DIR under
# WORK_DIR, and clears the variables that would pick another Qt platform or
# scaling. Such a server leaves no lock file behind, so a tool that picks
# "the first free display" by lock files could take the same one: every
# script gets its display from here. Stopping the server is the caller's
# (stop_processes "$xvfb_pid").
start_private_xvfb() {
  local work=$1
  shift
  xvfb_work=$work
  # -noreset: the waits below poll with short-lived clients (xdotool,
  # import), and a server that resets each time its last client leaves
  # refuses the program's own connection if it comes during a reset.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
      return 1
    fi
    sleep 0.1
  done
  if [[ ! -s $work/display ]]; then
    echo "Xvfb did not report a display" >&2
    return 1
  fi
  DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  XDG_RUNTIME_DIR=$work/runtime
  export DISPLAY XDG_RUNTIME_DIR
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
}

# fail MESSAGE: says FAIL: MESSAGE on standard error and ends the script
# with status 1 (the exit trap still cleans up).
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# xvfb_session [PID_VARIABLE...]: the start every script on the private
# server shares. Makes the work folder work, clears xvfb_pid and the named
# variables, and starts the server in the folder (start_private_xvfb). At
# exit the processes whose ids those variables hold then are ended, in the
# order named, the server last, and the folder is removed: a script records
# each process it starts in its variable and needs no clean-up of its own.
# Returns 1, having said why on standard error, if the server did not start.
xvfb_session() {
  xvfb_session_pids=("$@")
  local name
  for name in "$@"; do printf -v "$name" ''; done
  xvfb_pid=
  work=$(mktemp -d)
  trap end_xvfb_session EXIT
  start_private_xvfb "$work"
}

# end_xvfb_session: the exit trap of xvfb_session. It must not stop half
# way, whatever failed before it.
end_xvfb_session() {
  set +e
  local name pids=()
  for name in "${xvfb_session_pids[@]}"; do pids+=("${!name-}"); done
  stop_processes "${pids[@]}" "$xvfb_pid"
  rm -rf "$work"
}

# missing_commands COMMAND...: prints those not installed; true when none is.
missing_commands() {
  local command missing=()
  for command in "$@"; do
    command -v "$command" >/dev/null || missing+=("$command")
  done
  [[ ${#missing[@]} -eq 0 ]] || { echo "${missing[*]}"; return 1; }
}

# The program's windows (the main window and its message boxes) carry this
# title.
program_title='Система уравнений'

# program_windows: the ids of the visible windows with the program's title.
program_windows() {
  xdotool search --onlyvisible --name "^$program_title\$" 2>/dev/null || true
}

# await_program_window PID LOG: waits for the first visible window with the
# program's title, the program PID (its output in LOG) still running; sets
# window and the window's X, Y, WIDTH and HEIGHT.
await_program_window() {
  local pid=$1 log=$2 deadline=$((SECONDS + window_deadline))
  window=
  while :; do
    window=$(program_windows | head -n 1)
    [[ -n $window ]] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended before its window appeared; it said: $(cat "$log")" >&2
      return 1
    fi
    if ((SECONDS >= deadline)); then
      echo "no window titled «$program_title» within $window_deadline s; the program said: $(cat "$log")" >&2
      return 1
    fi
    sleep 0.05
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT (and SCREEN, WINDOW)
}

# shoot: the whole screen into $xvfb_work/shot.png.
shoot() { import -window root "$xvfb_work/shot.png"; }

# pixel X Y: the colour at screen coordinates in the last shot, as RRGGBB.
pixel() {
  convert "$xvfb_work/shot.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- |
    sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr a-f A-F
}

# red_pixels X Y W H: how many clearly red pixels the area of the last shot
# holds (the answer's colour, antialiased edges included).
red_pixels() {
  convert "$xvfb_work/shot.png" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- |
    awk -F'[(),]+' 'NR > 1 && $3 + 0 >= 200 && $4 + 0 <= 90 && $5 + 0 <= 90 { n++ } END { print n + 0 }'
}

# poll CHECK REPORT ARG...: runs CHECK ARG... every 50 ms until it succeeds;
# once window_deadline seconds have passed, REPORT ARG... says on stderr
# what was seen instead, and poll fails.
poll() {
  local check=$1 report=$2 deadline=$((SECONDS + window_deadline))
  shift 2
  until "$check" "$@"; do
    if ((SECONDS >= deadline)); then
      "$report" "$@" >&2
      return 1
    fi
    sleep 0.05
  done
}

# await_pixel X Y RRGGBB: shoots until the pixel at X, Y is that colour; the
# shot stays in $xvfb_work/shot.png, and seen holds the colour last seen. A
# mapped window is not yet a painted one: this is how a script knows the
# first frame is on the screen.
pixel_is() { shoot && seen=$(pixel "$1" "$2") && [[ $seen == "$3" ]]; }
pixel_report() { echo "the pixel at $1,$2 is #$seen, not #$3, after $window_deadline s"; }
await_pixel() { poll pixel_is pixel_report "$@"; }

# await_red_pixels MIN X Y W H: shoots until the area holds more than MIN
# red pixels; sets red to the count of the last shot, which stays.
red_pixels_above() { shoot && red=$(red_pixels "$2" "$3" "$4" "$5") && ((red > $1)); }
red_pixels_report() { echo "$red red pixels in $4 x $5 at $2,$3 after $window_deadline s"; }
await_red_pixels() { poll red_pixels_above red_pixels_report "$@"; }

# await_focus WINDOW: until WINDOW has the keyboard focus, so that the keys
# sent next go to it.
focus_is() { focus=$(xdotool getwindowfocus 2>/dev/null || true) && [[ $focus == "$1" ]]; }
focus_report() { echo "window $1 does not have the focus after $window_deadline s (window ${focus:-none} has it)"; }
await_focus() { poll focus_is focus_report "$@"; }

# stop_processes PID...: ends each of the given processes and waits for it;
# empty arguments (a process not started yet) are skipped. For the scripts'
# clean-up at exit and between runs, so it never fails (a killed process's
# status would end a script under set -e).
stop_processes() {
  local pid
  for pid in "$@"; do
    if [[ -n $pid ]] && kill "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
    fi
  done
  return 0
}
