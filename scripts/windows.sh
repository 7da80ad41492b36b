#!/usr/bin/env bash
# The program for Windows, cross-built here with Debian's MinGW-w64 and
# checked under Wine.
#
#   scripts/windows.sh --build DIR   system-solver.exe, solve3.exe, the portable
#                                    zip and the installer, into DIR
#   scripts/windows.sh --test WORK   the Windows programs' checks, files under WORK:
#                                    solve3.exe on the determinism corpus against this machine's
#                                    build, the separator in a Russian-locale
#                                    prefix, the window driven by xdotool, the
#                                    installer installed and removed silently
#
# JOBS limits the parallel compile and test jobs (default: every core).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}

usage() {
  echo "usage: $0 --build DIR | --test WORK" >&2
  exit 2
}
[[ $# -eq 2 ]] || usage

# Only the system's own DLLs may be imported: everything else is linked in.
system_dlls='^(kernel32|user32|gdi32|comctl32|ole32|oleaut32|oleacc|msvcrt|advapi32|shell32|uuid)\.dll$'
check_imports() {  # check_imports EXE
  local dll bad=0
  while read -r dll; do
    if ! grep -qiE "$system_dlls" <<<"$dll"; then
      echo "windows: $(basename "$1") imports $dll, which is not a system DLL"
      bad=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p')
  return $bad
}

configure_and_build() {  # configure_and_build PRESET
  cmake --preset "$1" -S "$root" >/dev/null || return 1
  cmake --build --preset "$1" -j "$jobs" 2>&1 | grep -Ev '^\[ *[0-9]+%\]'
  [[ ${PIPESTATUS[0]} -eq 0 ]]
}

build() {
  local dir=$1
  mkdir -p "$dir" || return 1
  dir=$(cd "$dir" && pwd)
  (cd "$root" && configure_and_build windows-release) || return 1
  local release="$root/build/windows-release"
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$release/CMakeCache.txt")
  local stage="$dir/stage"
  rm -rf "$stage"
  mkdir -p "$stage"
  # The symbols stay in the build folder; users get the programs without.
  x86_64-w64-mingw32-strip -o "$dir/system-solver.exe" "$release/win32/system-solver.exe" || return 1
  x86_64-w64-mingw32-strip -o "$dir/solve3.exe" "$release/tools/solve3.exe" || return 1
  check_imports "$dir/system-solver.exe" && check_imports "$dir/solve3.exe" || return 1
  cp "$dir/system-solver.exe" "$dir/solve3.exe" "$release/win32/system-solver.ico" "$stage/"
  # Notepad reads UTF-8 with a byte-order mark and CR LF line ends.
  to_windows_text() { printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$1"; }
  to_windows_text "$root/win32/readme-ru.txt" >"$stage/README-ru.txt"
  sed -n '/^Files: \*/,/^$/p' "$root/debian/copyright" >"$stage/licence.txt"
  to_windows_text "$stage/licence.txt" >"$stage/LICENSE.txt"
  rm "$stage/licence.txt"

  local zip="$dir/system-solver-$version-windows-x64.zip"
  rm -f "$zip"
  (cd "$stage" && zip -q -X -9 "$zip" system-solver.exe solve3.exe README-ru.txt LICENSE.txt) || return 1

  local size_kb
  size_kb=$(du -ck "$stage"/system-solver.exe "$stage"/solve3.exe "$stage"/*.txt | tail -n 1 | cut -f1)
  local installer="$dir/system-solver-$version-windows-x64-setup.exe"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$stage" -DOUTPUT="$installer" \
    -DSIZE_KB="$size_kb" "$root/win32/installer.nsi" || return 1
  echo "windows: in $dir:"
  (cd "$dir" && ls -l system-solver.exe solve3.exe "$(basename "$zip")" "$(basename "$installer")" |
    awk '{ printf "  %-48s %9d bytes\n", $9, $5 }')
}

test_all() {
  local work=$1 status=0
  mkdir -p "$work" || return 1
  work=$(cd "$work" && pwd)
  source "$root/tests/windows/wine_prefix.sh"
  # The solver's and the Windows layer's unit tests under Wine are the
  # mingw step's (tests/windows/mingw_build.sh); this build adds the window,
  # the probe that reads it and the benchmark's yardstick.
  (cd "$root" && configure_and_build windows) || return 1
  local build="$root/build/windows"
  check_imports "$build/win32/system-solver.exe" && check_imports "$build/tools/solve3.exe" || status=1

  # One prefix for the tests that need no display; the window's checks
  # make their own on their private X server.
  make_wine_prefix "$work/prefix" || return 1
  # The reference: this machine's x87 build of the companion.
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs" --target solve3 >/dev/null) ||
    return 1
  bash "$root/tests/windows/solve3_test.sh" "$build/tools/solve3.exe" "$build/tests/windows/probe.exe" \
    "$root/build/release/tools/solve3" "$work/solve3" || status=1
  if build "$work/dist"; then
    bash "$root/tests/windows/installer_test.sh" "$work/dist" "$work/installer" || status=1
  else
    status=1
  fi
  end_wine_prefix

  bash "$root/tests/windows/window_test.sh" "$build" "$work/window" || status=1
  return $status
}

case $1 in
  --build) build "$2" ;;
  --test) test_all "$2" ;;
  *) usage ;;
esac
