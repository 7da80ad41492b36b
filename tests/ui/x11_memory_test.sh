#!/usr/bin/env bash
# Memory over many solves and many data-error boxes on a real X server.
# Regression: each box used to hand the X11 platform a new blank icon, which
# it keeps, so memory grew by about 1.6 KiB a box there while the offscreen
# test stayed flat.
#
# Usage: x11_memory_test.sh WINDOW_MEMORY_PROGRAM
set -euo pipefail
program=$1
limit_kib=512

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
missing_commands Xvfb >/dev/null || { echo "x11_memory_test: Xvfb is missing (package xvfb)"; exit 1; }
xvfb_session || exit 1

out=$(QT_QPA_PLATFORM=xcb "$program" 3000 1500)
echo "$out" | tail -n 3
line=$(echo "$out" | grep '^growth over solves')
solves=$(echo "$line" | sed -E 's/.*solves [0-9.]+: ([+-][0-9]+) KiB.*/\1/')
boxes=$(echo "$line" | sed -E 's/.*boxes [0-9.]+: ([+-][0-9]+) KiB.*/\1/')
if (( solves > limit_kib || boxes > limit_kib )); then
  echo "x11_memory_test: memory grew by $solves KiB over the solves and $boxes KiB over the boxes (limit $limit_kib)"
  exit 1
fi
echo "x11_memory_test: flat ($solves KiB over the solves, $boxes KiB over the boxes)"
