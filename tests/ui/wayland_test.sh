#!/usr/bin/env bash
# The platform choice on a Wayland session, with a headless Weston as the
# compositor and a private Xvfb as its XWayland stand-in:
# - WAYLAND_DISPLAY and DISPLAY both set, as on a desktop's Wayland session:
#   the window is on the X server at its designed place, and the
#   program speaks no Wayland at all;
# - only WAYLAND_DISPLAY: the program starts on Wayland, its window is mapped
#   (the client's protocol log shows a buffer attached and committed after
#   the compositor's configure), and it prints nothing else;
# - QT_QPA_PLATFORM=wayland set by the user wins over DISPLAY.
#
# Usage: wayland_test.sh PATH/TO/system-solver
# Needs weston, qt6-wayland, Xvfb and xdotool.
set -euo pipefail
program=$1

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
if ! missing=$(missing_commands weston Xvfb xdotool); then
  echo "FAIL: $missing missing (install weston, xvfb, xdotool)" >&2
  exit 1
fi
xvfb_session program_pid weston_pid || fail "no private X server"
x_display=$DISPLAY

# Weston in the same private runtime folder, on a socket of its own name.
socket=wayland-test-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1280 --height=1024 \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
  kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start: $(tail -n 5 "$work/weston.log")"
  sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/$socket ]] || fail "weston made no socket"
export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client

start_program() {  # start_program LOG: the program in the background, stderr and stdout to LOG
  "$program" >"$1" 2>&1 &
  program_pid=$!
}
stop_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}
# mapped_on_wayland LOG: the log shows the toplevel titled, configured, and
# a buffer attached and committed after the configure was acknowledged.
mapped_on_wayland() {
  awk '/xdg_toplevel@[0-9]+\.set_title\("Система уравнений"\)/ { titled = 1 }
       titled && /-> xdg_surface@[0-9]+\.ack_configure/ { acked = 1 }
       acked && /-> wl_surface@[0-9]+\.attach\(wl_buffer@/ { attached = 1 }
       attached && /-> wl_surface@[0-9]+\.commit\(\)/ { found = 1 }
       END { exit !found }' "$1"
}
wait_mapped_on_wayland() {
  for _ in $(seq 100); do
    mapped_on_wayland "$1" && return
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(grep -v '^\[' "$1" | head -n 5)"
    sleep 0.1
  done
  fail "no mapped window on Wayland; the program said: $(grep -v '^\[' "$1" | head -n 5)"
}

# ---- both displays: X wins
start_program "$work/both.log"
await_program_window "$program_pid" "$work/both.log" 2>"$work/wait.log" ||
  fail "no window on the X server with WAYLAND_DISPLAY and DISPLAY set: $(grep -v '^\[' "$work/wait.log" | head -n 5)"
eval "$("${FORM_VALUES:?FORM_VALUES must name the form_values program}")"  # the designed place
[[ "$X,$Y" == "$FORM_X,$FORM_Y" ]] || fail "with both displays the window is at $X,$Y, expected $FORM_X,$FORM_Y"
stop_program
if grep -q '^\[' "$work/both.log"; then fail "with both displays the program spoke Wayland too"; fi
echo "ok: with WAYLAND_DISPLAY and DISPLAY the window is on X at $X,$Y"

# ---- only Wayland, even where the session type is not said
unset DISPLAY XDG_SESSION_TYPE
start_program "$work/wayland.log"
wait_mapped_on_wayland "$work/wayland.log"
stop_program
said=$(grep -v '^\[' "$work/wayland.log" || true)
[[ -z $said ]] || fail "on Wayland the program printed: $said"
echo "ok: with only WAYLAND_DISPLAY the window is mapped on Wayland, nothing printed"

# ---- the user's choice wins over DISPLAY
export DISPLAY=$x_display XDG_SESSION_TYPE=wayland
QT_QPA_PLATFORM=wayland start_program "$work/chosen.log"
wait_mapped_on_wayland "$work/chosen.log"
[[ -z $(program_windows) ]] ||
  fail "with QT_QPA_PLATFORM=wayland a window appeared on the X server"
stop_program
echo "ok: QT_QPA_PLATFORM=wayland keeps the program on Wayland with DISPLAY set"
