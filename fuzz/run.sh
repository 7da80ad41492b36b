#!/bin/sh
# Builds the fuzz target if needed and runs it for a bounded time on the seed
# corpus. Exits non-zero when the fuzzer finds a crash, a sanitizer report or
# a broken invariant; the input that did it is left in BUILD_DIR/fuzz/artifacts.
#
#   fuzz/run.sh BUILD_DIR [SECONDS]     (SECONDS defaults to 60)
#
# BUILD_DIR is configured with clang when it does not exist yet. Inputs that
# the fuzzer finds interesting go to BUILD_DIR/fuzz/corpus-found, never into
# the seed corpus in the source tree.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build_dir=$1
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$source_dir" -B "$build_dir" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_BUILD_FUZZ=ON \
    -DSOLVER_BUILD_UI=OFF -DSOLVER_BUILD_TESTS=OFF -DSOLVER_BUILD_BENCHMARKS=OFF
elif ! grep -q '^SOLVER_BUILD_FUZZ:BOOL=ON' "$build_dir/CMakeCache.txt"; then
  cmake -S "$source_dir" -B "$build_dir" -DSOLVER_BUILD_FUZZ=ON
fi
cmake --build "$build_dir" --target solver_fuzz -j "${JOBS:-$(nproc)}"

work="$build_dir/fuzz"
mkdir -p "$work/corpus-found" "$work/artifacts"

# Leaks are reported too; -error_exitcode makes every finding a failure.
status=0
"$work/solver_fuzz" \
  -max_total_time="$seconds" \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -print_final_stats=1 \
  -error_exitcode=77 \
  -artifact_prefix="$work/artifacts/" \
  "$work/corpus-found" "$source_dir/fuzz/corpus" || status=$?

if [ "$status" -ne 0 ]; then
  echo "fuzz/run.sh: the fuzzer stopped with status $status; inputs in $work/artifacts/" >&2
  ls -l "$work/artifacts/" >&2 || true
  exit 1
fi
echo "fuzz/run.sh: no finding in ${seconds} s"
