#!/usr/bin/env bash
# The solver library and its tests cross-built for 64-bit Windows with
# MinGW-w64 (cmake/toolchains/mingw-w64.cmake), warnings as errors: once on
# the x87 unit (long double is its 80-bit format on x86-64 Windows too) and
# once on the integer arithmetic. Where wine is installed the tests then run
# under it, in a wine prefix of their own that is removed afterwards.
#
# Usage: mingw_build.sh SOURCE_DIR WORK_DIR
set -euo pipefail

src=$(cd "$1" && pwd)
work=$2
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=${JOBS:-$(nproc)}

build() {  # build NAME CMAKE_ARGS...
  local name=$1
  shift
  local dir="$work/build-$name"
  if ! { cmake -S "$src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchains/mingw-w64.cmake" \
           -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_BUILD_UI=OFF -DSOLVER_BUILD_GUI_TESTS=OFF \
           -DSOLVER_WERROR=ON "$@" && cmake --build "$dir" -j "$jobs"; } >"$dir.log" 2>&1; then
    echo "mingw $name: the build failed:"
    tail -n 30 "$dir.log"
    return 1
  fi
  echo "mingw $name: built $(find "$dir" -name '*.exe' -path '*/tests/*' | wc -l) test programs"
}

build x87
build integer -DSOLVER_SOFT_EXTENDED=ON

if ! command -v wine >/dev/null; then
  echo "mingw: wine is not installed, the tests were built but not run"
  exit 0
fi

# Wine keeps its prefix under HOME; a private one leaves the user's alone.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mingw-wine.XXXXXX")
cleanup() {
  WINEPREFIX="$prefix/wine" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export HOME="$prefix/home" WINEPREFIX="$prefix/wine" WINEDEBUG=-all
mkdir -p "$HOME"
wineboot -i >"$work/wineboot.log" 2>&1 || { echo "mingw: wineboot failed"; tail -n 20 "$work/wineboot.log"; exit 1; }

status=0
for name in x87 integer; do
  echo "mingw $name: tests under wine"
  ctest --test-dir "$work/build-$name" --output-on-failure --no-tests=error -j "$jobs" >"$work/ctest-$name.log" 2>&1 ||
    status=1
  grep -E '^(100% tests passed|[0-9]+% tests passed|The following tests FAILED)' "$work/ctest-$name.log" || true
  [[ $status -eq 0 ]] || tail -n 40 "$work/ctest-$name.log"
done
exit $status
