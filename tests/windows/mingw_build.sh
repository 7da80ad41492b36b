#!/usr/bin/env bash
# The solver library and its tests cross-built for 64-bit Windows with
# MinGW-w64, warnings as errors (CMakePresets.json's mingw and
# mingw-integer, in build/PRESET): once on the x87 unit, since long double
# is its 80-bit format on x86-64 Windows too, and once on the integer
# arithmetic. The tests then run under wine, in a wine prefix of their own
# that is removed afterwards.
#
# Usage: mingw_build.sh SOURCE_DIR    (JOBS limits the parallel jobs)
set -uo pipefail

src=$(cd "$1" && pwd)
jobs=${JOBS:-$(nproc)}
presets=(mingw mingw-integer)
cd "$src" || exit 1

for preset in "${presets[@]}"; do
  log="$src/build/$preset.log"
  mkdir -p "$src/build"
  # The library and the test programs: the tests folder's targets and what
  # they link. (The programs stand on a Windows platform layer of their own.)
  if ! { cmake --preset "$preset" && cmake --build "$src/build/$preset/tests" -j "$jobs"; } >"$log" 2>&1; then
    echo "$preset: the build failed:"
    grep -E 'error|warning' "$log" | head -n 20
    tail -n 10 "$log"
    exit 1
  fi
  echo "$preset: built $(find "$src/build/$preset/tests" -name '*.exe' | wc -l) test programs"
done

# Wine keeps its prefix under HOME; a private one leaves the user's alone.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mingw-wine.XXXXXX") || exit 1
cleanup() {
  WINEPREFIX="$prefix/wine" wineserver -k 2>/dev/null
  rm -rf "$prefix"
}
trap cleanup EXIT
export HOME="$prefix/home" WINEPREFIX="$prefix/wine" WINEDEBUG=-all
mkdir -p "$HOME"
if ! wineboot -i >"$prefix/wineboot.log" 2>&1; then
  echo "mingw: wineboot failed"
  tail -n 20 "$prefix/wineboot.log"
  exit 1
fi

status=0
for preset in "${presets[@]}"; do
  log="$src/build/$preset-ctest.log"
  if ctest --preset "$preset" -j "$jobs" >"$log" 2>&1; then
    echo "$preset: $(grep -E '^[0-9]+% tests passed' "$log") under wine"
  else
    status=1
    echo "$preset: FAILED under wine"
    tail -n 40 "$log"
  fi
done
exit $status
