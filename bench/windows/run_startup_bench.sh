#!/usr/bin/env bash
# Start-up of the Windows window under Wine, side by side with a bare Win32
# window holding the same controls, on a private X server in one prefix.
#
#   bench/windows/run_startup_bench.sh WINDOWS_BUILD MEASURE_STARTUP [RUNS]
#
# WINDOWS_BUILD is the windows preset's build (win32/system-solver.exe,
# bench/windows/baseline_window.exe); MEASURE_STARTUP is the Linux
# benchmarks' measure_startup, which times from exec to the first map of a
# window. After two warm-up starts of each (the first start of a prefix
# loads Wine's own DLLs from disk), the two are started RUNS times each
# (20 by default), in the order ABBA. Prints both medians and the ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
measure=$2
runs=${3:-20}
work=$(mktemp -d)
source "$root/scripts/private-xvfb.sh"
source "$root/tests/windows/wine_prefix.sh"
xvfb_pid=""
trap 'end_wine_prefix; stop_processes "$xvfb_pid"; rm -rf "$work"' EXIT
start_private_xvfb "$work"
make_wine_prefix "$work/prefix" >/dev/null
# measure_startup counts the maps of ordinary top-level windows; Wine's
# unmanaged windows are override-redirect ones, so here (no window manager
# runs on the private server) Wine maps ordinary ones.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d Y /f >/dev/null 2>&1
window="$build/win32/system-solver.exe"
baseline="$build/bench/windows/baseline_window.exe"
# measure_startup ends the program with SIGTERM once its window is mapped;
# the wineserver stays, as it does between programs on one desktop.
one() { "$measure" --any-window --settle 0 --timeout 20000 wine "$1" | cut -d' ' -f1; }
for _ in 1 2; do one "$window" >/dev/null; one "$baseline" >/dev/null; done
a=()
b=()
for ((i = 0; i < runs; i += 2)); do
  a+=("$(one "$window")"); b+=("$(one "$baseline")")
  b+=("$(one "$baseline")"); a+=("$(one "$window")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ma=$(median "${a[@]}")
mb=$(median "${b[@]}")
echo "runs: ${#a[@]} each, alternating ABBA"
echo "system-solver.exe  median ${ma} ms to the mapped window"
echo "baseline_window    median ${mb} ms"
echo "ratio              $(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.3f", a / b }') (target <= 1.10)"
