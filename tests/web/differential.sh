#!/usr/bin/env bash
# The WebAssembly solver under Node against the desktop build's companion on
# the determinism corpus: both outputs must be byte for byte the same, and
# give exactly the answers and data errors the corpus is built to give.
#
# Usage: differential.sh WEB_DIR WORK_DIR [SYSTEMS]   (default 20000)
# WEB_DIR is a page built by scripts/web.sh --build. SOLVE3 names the
# desktop companion; without it one is built in WORK_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
web=$(cd "$1" && pwd)
work=$2
systems=${3:-20000}
mkdir -p "$work"

solve3=${SOLVE3:-}
if [[ -z $solve3 ]]; then
  cmake -S "$root" -B "$work/desktop" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_BUILD_UI=OFF \
    -DSOLVER_BUILD_TESTS=OFF >/dev/null
  cmake --build "$work/desktop" --target solve3 -j "${JOBS:-$(nproc)}" >"$work/desktop.log" 2>&1 ||
    { tail -n 30 "$work/desktop.log"; exit 1; }
  solve3="$work/desktop/tools/solve3"
fi

expected=$(bash "$root/tests/determinism/make_corpus.sh" "$work/input.txt" "$systems")
status=0
LC_ALL=C "$solve3" <"$work/input.txt" >"$work/desktop.txt" || status=$?
if [[ $status -ne 0 && $status -ne 1 ]]; then
  echo "web differential: FAILED: the companion exited with status $status"
  exit 1
fi
node "$root/tests/web/differential.js" "$web/solver.wasm" "$work/input.txt" "$work/web.txt"

failed=0
for side in desktop web; do
  counts=$(bash "$root/tests/determinism/count_outcomes.sh" "$work/$side.txt") ||
    { echo "web differential: FAILED: the $side output is malformed"; failed=1; continue; }
  printf '%-8s %s  %s\n' "$side" "$(sha256sum <"$work/$side.txt" | cut -d' ' -f1)" "$counts"
  if [[ $counts != "$expected" ]]; then
    echo "web differential: FAILED: the $side output gave $counts, the corpus needs $expected"
    failed=1
  fi
done
if ! cmp -s "$work/desktop.txt" "$work/web.txt"; then
  echo "web differential: FAILED: the outputs differ, first at:"
  cmp "$work/desktop.txt" "$work/web.txt" | head -n 1
  diff "$work/desktop.txt" "$work/web.txt" | head -n 10
  failed=1
fi
[[ $failed -eq 0 ]] && echo "web differential: the WebAssembly solver and the companion agree byte for byte: $expected"
exit $failed
