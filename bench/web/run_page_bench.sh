#!/usr/bin/env bash
# Builds the web page and measures its size and speed in headless chromium.
# Usage: bench/web/run_page_bench.sh [WORK_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$root/build/web-bench}
bash "$root/scripts/web.sh" --build "$work/site" >/dev/null
[[ -d $root/tests/web/node_modules/playwright-core ]] || npm ci --no-audit --no-fund --prefix "$root/tests/web" >/dev/null
node "$root/bench/web/page_bench.js" "$work/site" "${2:-21}"
