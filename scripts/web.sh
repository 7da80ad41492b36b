#!/usr/bin/env bash
# Builds the web page (the window as HTML, the solver as WebAssembly) and
# serves it on 127.0.0.1 for a look.
#
#   scripts/web.sh [--port N]    build into build/web and serve (default port 8000)
#   scripts/web.sh --build DIR   only build into DIR and exit
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { echo "usage: $0 [--port N] | --build DIR" >&2; exit 2; }

port=8000
build_only=0
out="$root/build/web"
while [[ $# -gt 0 ]]; do
  case $1 in
    --port) [[ $# -ge 2 && $2 =~ ^[0-9]+$ ]] || usage; port=$2; shift 2 ;;
    --build) [[ $# -ge 2 ]] || usage; out=$2; build_only=1; shift 2 ;;
    *) usage ;;
  esac
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Debian's emscripten runs its tools under Debian's node and reads its
# prebuilt (frozen) system libraries from its cache. A user who cannot write
# there gets a cache of links to it, so that only the lock file is new.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
system_cache=/usr/share/emscripten/cache
if [[ -z ${EM_CACHE:-} && -d $system_cache && ! -w $system_cache ]]; then
  export EM_CACHE="$work/em-cache"
  mkdir -p "$EM_CACHE"
  for entry in "$system_cache"/*; do
    [[ $(basename "$entry") == cache.lock ]] || ln -sfn "$entry" "$EM_CACHE/"
  done
fi

# The solver as WebAssembly: CMakePresets.json's "page" configuration, in
# build/page (the same warning and floating-point flags as the desktop build).
(cd "$root" && cmake --preset page >"$work/configure.log" 2>&1) || { cat "$work/configure.log"; exit 1; }
(cd "$root" && cmake --build --preset page -j "${JOBS:-$(nproc)}") >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cp "$root/build/page/web/solver.wasm" "$out/solver.wasm"

# The page icon: the window's own icon generator, its grey levels as a PNG.
c++ -std=c++20 -O2 "$root/ui/make_icon.cpp" -o "$work/make_icon"
"$work/make_icon" "$work/icon_pixels.h"
python3 "$root/web/icon_png.py" "$work/icon_pixels.h" "$out/icon.png"
# The installed page's icons, drawn at their sizes from the same picture.
for size in 192 512; do
  "$work/make_icon" --png "$size" "$work/icon-$size.png"
  python3 "$root/web/icon_png.py" --compress "$work/icon-$size.png" "$out/icon-$size.png"
done

# The same module as a script, for a page opened from a file (where the
# browser fetches nothing): only such a page loads it.
{
  printf '"use strict";\n// solver.wasm in base64, written by scripts/web.sh.\nself.solverWasmBase64 = "'
  base64 -w 0 "$out/solver.wasm"
  printf '";\n'
} >"$out/solver_wasm.js"

# The page's HTML, stylesheet and manifest: the templates filled in from the window's
# description by a program built for this machine (web/make_page.cpp says
# why generated rather than checked). form.json, the description itself, is
# for the page's tests and benchmark.
c++ -std=c++20 -O1 -Wall -Wextra -Werror -I"$root" "$root/web/make_page.cpp" -o "$work/make_page"
"$work/make_page" "$root/web" "$out"

cp "$root/web/page.js" "$root/web/solver.js" "$root/web/offline.js" "$out/"
# Last: the service worker names the version of the files beside it.
python3 "$root/web/stamp_worker.py" "$root/web/sw.js" "$out"
echo "web: built $(cd "$out" && ls | tr '\n' ' ')in $out"

if [[ $build_only -eq 1 ]]; then exit 0; fi
echo "web: serving http://127.0.0.1:$port/ (Ctrl+C ends)"
python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
