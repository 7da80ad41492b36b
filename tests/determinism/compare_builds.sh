#!/usr/bin/env bash
# Builds the command-line companion with g++ and clang++ at -O0, -O2 and
# -O3 -march=native, feeds every build the same generated systems and checks
# that all six outputs are byte for byte the same. The digits are fixed by
# the sequence of rounded operations, so no optimisation level or compiler
# may change them.
#
# Usage: compare_builds.sh SOURCE_DIR WORK_DIR [SYSTEMS]
set -euo pipefail

src=$(cd "$1" && pwd)
work=$2
systems=${3:-50000}
mkdir -p "$work"

# Deterministic mix of coefficient texts: small integers, long digit
# strings, decimals, huge and tiny exponents, blanks and malformed texts.
awk -v n="$systems" 'BEGIN {
  srand(12345);
  for (s = 0; s < n; s++) for (f = 0; f < 12; f++) {
    kind = int(rand() * 10);
    sign = (rand() < 0.3) ? "-" : "";
    if (kind == 0) print sign int(rand() * 10);
    else if (kind == 1) print sign int(rand() * 1000000000) int(rand() * 1000000000) int(rand() * 1000);
    else if (kind == 2) printf "%s%d.%d\n", sign, int(rand() * 1000), int(rand() * 100000000);
    else if (kind == 3) printf "%s%d.%de%d\n", sign, int(rand() * 10), int(rand() * 1000000), int(rand() * 640) - 320;
    else if (kind == 4) printf "%s0.%d%d%d\n", sign, int(rand() * 1000000), int(rand() * 1000000), int(rand() * 1000000);
    else if (kind == 5) printf "  %s%d  \n", sign, int(rand() * 100);
    else if (kind == 6) printf "%s%de%d\n", sign, int(rand() * 100) + 1, int(rand() * 10000) - 5000;
    else if (kind == 7) print (rand() < 0.5) ? "1,5" : "";
    else print sign int(rand() * 3);
  }
}' > "$work/input.txt"

reference=""
status=0
for compiler in g++ clang++; do
  for flags in "-O0" "-O2" "-O3 -march=native"; do
    name="$compiler ${flags}"
    dir="$work/build-${compiler}-${flags// /_}"
    cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER="$compiler" \
      -DCMAKE_CXX_FLAGS="$flags" -DSOLVER_BUILD_UI=OFF -DSOLVER_BUILD_TESTS=OFF -DSOLVER_WERROR=ON >/dev/null
    cmake --build "$dir" --target solve3 -j "$(nproc)" >"$dir.log" 2>&1 || { echo "determinism: the $name build failed:"; tail -n 30 "$dir.log"; exit 1; }
    LC_ALL=C "$dir/tools/solve3" < "$work/input.txt" > "$work/output-${compiler}-${flags// /_}.txt" || true
    sum=$(sha256sum < "$work/output-${compiler}-${flags// /_}.txt" | cut -d' ' -f1)
    printf '%-22s %s\n' "$name" "$sum"
    if [[ -z "$reference" ]]; then
      reference=$sum
    elif [[ "$sum" != "$reference" ]]; then
      status=1
    fi
  done
done
lines=$(wc -l < "$work/input.txt")
if [[ $status -ne 0 ]]; then
  echo "determinism: FAILED: the builds disagree on $systems systems ($lines lines)"
else
  echo "determinism: all six builds agree on $systems systems ($lines lines)"
fi
exit $status
