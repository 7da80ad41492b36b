#!/usr/bin/env bash
# Installs whatever of the build and test dependencies is missing on a Debian
# 12 machine and generates the locales that the tests use. Safe to run again:
# it does nothing when everything is there.
set -euo pipefail

packages=(
  cmake make g++ python3 bc time clang libclang-rt-14-dev pkg-config
  qt6-base-dev libgtest-dev libbenchmark-dev libmpfr-dev
  xvfb xauth xdotool x11-utils imagemagick fonts-wine locales gawk
  g++-aarch64-linux-gnu g++-riscv64-linux-gnu g++-s390x-linux-gnu qemu-user
  emscripten chromium nodejs
)
# npm: Debian's nodejs needs Debian's npm; NodeSource's nodejs brings its
# own and conflicts with that package.
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
locales_needed=(ru_RU.UTF-8 de_DE.UTF-8)

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "install-deps: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# locale -a spells them ru_RU.utf8.
generate=()
for l in "${locales_needed[@]}"; do
  short=${l%.UTF-8}.utf8
  if ! locale -a 2>/dev/null | grep -qx "$short"; then generate+=("$l"); fi
done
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
