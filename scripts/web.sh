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

# The software extended type: WebAssembly's long double is a 113-bit format.
# The same warning and floating-point flags as the desktop build.
sources=("$root/web/solver_entry.cpp" "$root"/solver/*.cpp)
emcc -std=c++20 -O2 -DSOLVER_SOFT_EXTENDED=1 -ffp-contract=off -fno-fast-math \
  -Wall -Wextra -Werror -fwasm-exceptions \
  -I"$root" -include "$root/web/compat/bit_cast.h" "${sources[@]}" \
  -sSTANDALONE_WASM --no-entry -sALLOW_MEMORY_GROWTH=1 \
  -sEXPORTED_FUNCTIONS=_web_alloc,_web_free,_web_solve,_web_outcome_text,_web_outcome_length \
  -o "$out/solver.wasm"

# The page icon: the window's own icon generator, its grey levels as a PNG.
c++ -std=c++20 -O2 "$root/ui/make_icon.cpp" -o "$work/make_icon"
"$work/make_icon" "$work/icon_pixels.h"
python3 "$root/web/icon_png.py" "$work/icon_pixels.h" "$out/icon.png"
# The installed page's icons, drawn at their sizes from the same picture.
for size in 192 512; do
  "$work/make_icon" --png "$size" "$work/icon-$size.png"
  python3 "$root/web/icon_png.py" --compress "$work/icon-$size.png" "$out/icon-$size.png"
done

cp "$root/web/index.html" "$root/web/style.css" "$root/web/page.js" "$root/web/solver.js" "$root/web/offline.js" \
  "$root/web/manifest.webmanifest" "$out/"
# Last: the service worker names the version of the files beside it.
python3 "$root/web/stamp_worker.py" "$root/web/sw.js" "$out"
echo "web: built $(cd "$out" && ls | tr '\n' ' ')in $out"

if [[ $build_only -eq 1 ]]; then exit 0; fi
echo "web: serving http://127.0.0.1:$port/ (Ctrl+C ends)"
python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
