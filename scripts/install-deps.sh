#!/usr/bin/env bash
# Installs whatever of the dependencies is missing on a Debian 12 machine.
#   install-deps.sh --run      what building and running the program needs
#                              (scripts/run.sh)
#   install-deps.sh --package  what building the Debian package needs: the
#                              Build-Depends of debian/control and
#                              build-essential (dpkg-buildpackage)
#   install-deps.sh            all of that, everything the tests, benchmarks
#                              and the package check need, and the locales
#                              the tests use (scripts/test.sh)
# Safe to run again: it does nothing when everything is there. Installing
# needs root: it uses sudo when not root, and stops at once, saying what to
# run instead, when there is no sudo.
set -euo pipefail

# Building and running: the compiler, the build tool, Qt 6 Widgets (its
# development package brings the platform plugins) and the fonts the window
# lays out its text in; Qt's own Russian texts (the fields' context menu);
# GLib's headers and pkg-config for the reading of GNOME's format setting.
run_packages=(
  cmake
  make
  g++
  qt6-base-dev
  pkg-config
  libglib2.0-dev
  fonts-wine
  qt6-translations-l10n
)
# The package's build: debian/control's Build-Depends (their version
# constraints left to apt; debhelper-compat is debhelper's), and
# build-essential, which dpkg-buildpackage needs without its being listed.
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t package_packages < <(
  sed -n '/^Build-Depends:/,/^[^ ]/{s/^Build-Depends://;/^[A-Z]/d;p}' "$here/../debian/control" |
    tr ',' '\n' | sed 's/([^)]*)//g; s/\[[^]]*\]//g; s/^ *//; s/ *$//; /^$/d; s/^debhelper-compat$/debhelper/'
)
package_packages+=(build-essential)
# Tests, benchmarks, fuzzing, the cross-compiler check, the package check,
# and the Windows build, its tests under Wine and its zip and installer.
test_packages=(
  python3 bc time gawk
  clang libclang-rt-14-dev
  pkg-config libgtest-dev libbenchmark-dev libmpfr-dev
  xvfb xauth xdotool x11-utils imagemagick
  fonts-dejavu-extra
  locales
  debhelper lintian desktop-file-utils appstream
  gsettings-desktop-schemas libglib2.0-bin weston qt6-wayland
  g++-aarch64-linux-gnu g++-riscv64-linux-gnu g++-s390x-linux-gnu qemu-user
  g++-mingw-w64-x86-64-posix wine wine64
  emscripten chromium nodejs
  g++-mingw-w64-x86-64-posix wine wine64 nsis zip
)
# npm: Debian's nodejs needs Debian's npm; NodeSource's nodejs brings its
# own and conflicts with that package.
if ! command -v npm >/dev/null 2>&1; then test_packages+=(npm); fi
test_locales=(ru_RU.UTF-8 de_DE.UTF-8)

case ${1:-} in
  --run) packages=("${run_packages[@]}") locales_needed=() ;;
  --package) packages=("${package_packages[@]}") locales_needed=() ;;
  "")
    packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}")
    locales_needed=("${test_locales[@]}")
    ;;
  *)
    echo "usage: install-deps.sh [--run | --package]" >&2
    exit 2
    ;;
esac

# The lists overlap (the package's build needs cmake too): each name once.
missing=()
declare -A seen=()
for p in "${packages[@]}"; do
  [[ -z ${seen[$p]+set} ]] || continue
  seen[$p]=1
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# locale -a spells them ru_RU.utf8.
generate=()
for l in "${locales_needed[@]+"${locales_needed[@]}"}"; do
  if ! locale -a 2>/dev/null | grep -qx "${l%.UTF-8}.utf8"; then generate+=("$l"); fi
done
[[ ${#missing[@]} -eq 0 && ${#generate[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]] && ! command -v sudo >/dev/null; then
  {
    echo "install-deps: cannot install what is missing: this needs root, and sudo is not installed."
    if [[ ${#missing[@]} -gt 0 ]]; then
      echo "  missing packages: ${missing[*]}"
      echo "Run as root (for example with su -c '...'):"
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
    fi
    if [[ ${#generate[@]} -gt 0 ]]; then
      echo "  missing locales: ${generate[*]} (as root: enable them in /etc/locale.gen, then run locale-gen)"
    fi
    echo "then run this command again."
  } >&2
  exit 1
fi

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# apt's own output is a few lines for every package; this shows the totals,
# a line about every 20 packages in each phase, and errors as they come.
apt_progress() {
  awk '
    /newly installed|^Need to get|^After this operation|^Fetched/ { print "  apt: " $0; fflush(); next }
    /^Get:/ { if (got++ % 20 == 0) { print "  apt: downloading package " got "..."; fflush() } next }
    /^Unpacking / { if (unpacked++ % 20 == 0) { print "  apt: unpacking package " unpacked "..."; fflush() } next }
    /^Setting up / { if (set_up++ % 20 == 0) { print "  apt: setting up package " set_up "..."; fflush() } next }
    /^(E|W): / { print; fflush() }
    END { if (set_up) print "  apt: " set_up " packages set up" }'
}

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "install-deps: updating the package lists"
  as_root apt-get update -qq
  echo "install-deps: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}" | apt_progress
fi

if [[ ${#generate[@]} -gt 0 ]]; then
  echo "install-deps: generating locales ${generate[*]}"
  for l in "${generate[@]}"; do
    if grep -q "^# *$l UTF-8" /etc/locale.gen; then
      as_root sed -i "s/^# *$l UTF-8/$l UTF-8/" /etc/locale.gen
    elif ! grep -q "^$l UTF-8" /etc/locale.gen; then
      echo "$l UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    fi
  done
  as_root locale-gen >/dev/null
fi
