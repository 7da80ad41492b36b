#!/usr/bin/env bash
# Builds the program (CMakePresets.json's "release", into build/release) and
# starts its window. JOBS, or else CMAKE_BUILD_PARALLEL_LEVEL, limits the
# parallel compile jobs (default: every core this process may run on).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --run
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
exec "$root/build/release/ui/system-solver"
