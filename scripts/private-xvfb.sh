# Sourced by the scripts that need a private X server (and stop_processes,
# below, for their clean-up). start_private_xvfb
# WORK_DIR [XVFB_ARGUMENT...] starts Xvfb on the first free display (it
# reports the number on a pipe once it accepts connections), sets xvfb_pid,
# DISPLAY and a private XDG_RUNTIME_DIR under WORK_DIR, and clears the
# variables that would pick another Qt platform or scaling. On failure it
# says why on standard error and returns 1; stopping the server is the
# caller's (kill "$xvfb_pid").
start_private_xvfb() {
  local work=$1
  shift
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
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

# stop_processes PID...: ends each of the given processes and waits for it;
# empty arguments (a process not started yet) are skipped. For the scripts'
# clean-up at exit, so it never fails.
stop_processes() {
  local pid
  for pid in "$@"; do
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  return 0
}
