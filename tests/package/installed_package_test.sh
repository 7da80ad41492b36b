#!/usr/bin/env bash
# The Debian package as a user gets it: installed with apt, its desktop entry
# and metainfo valid where they were installed, the window started by the
# entry's Exec line on a private X server, the companion answering a system,
# the themed icons one picture with the icon the window shows, and after
# removal and purge none of the package's files left. The machine is left as
# it was found: the packages apt brought in for it go again, and where the
# package is installed already the test leaves it and says so.
#
# Usage (as root, it installs and removes the package):
#   installed_package_test.sh PATH/TO/system-solver_VERSION_ARCH.deb
# Needs apt, Xvfb, xdotool, xprop, ImageMagick (convert), desktop-file-validate
# and appstreamcli.
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
app_id=io.github.systemsolver.SystemSolver
desktop=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
icons=/usr/share/icons/hicolor

# shellcheck source=../../scripts/private-xvfb.sh
source "$here/../../scripts/private-xvfb.sh"
work=$(mktemp -d)
xvfb_pid=
program_pid=
installed=
brought_in=()
cleanup() {
  set +e
  # A failed run takes the package away again, so the next run installs anew.
  [[ -n $installed ]] && DEBIAN_FRONTEND=noninteractive apt-get -y -q purge "$package" >/dev/null 2>&1
  [[ ${#brought_in[@]} -gt 0 ]] &&
    DEBIAN_FRONTEND=noninteractive apt-get -y -q purge "${brought_in[@]}" >/dev/null 2>&1
  stop_processes "$program_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
apt_quiet() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; return 1; }; }

package=$(dpkg-deb -f "$deb" Package)
# The files (not the folders, which other packages share) the package ships.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$work/files"
[[ -s $work/files ]] || fail "the package lists no files"

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
  echo "$package $(dpkg-query -W -f='${Version}' "$package") is installed on this machine: it is left as it is," \
    "and the package is built and checked but not installed, started or removed here"
  exit 0
fi
# What apt will install besides the package (new packages only: an
# upgrade's line names the old version in brackets), to take away again.
apt-get -s install --no-install-recommends "$deb" >"$work/simulated" 2>&1 ||
  { cat "$work/simulated"; fail "apt-get cannot install $(basename "$deb")"; }
mapfile -t brought_in < <(awk -v self="$package" '$1 == "Inst" && $2 != self && $3 !~ /^\[/ { print $2 }' "$work/simulated")
if [[ ${#brought_in[@]} -gt 0 ]]; then
  echo "installing $(basename "$deb") with apt, and ${#brought_in[@]} packages it needs (removed again afterwards)"
else
  echo "installing $(basename "$deb") with apt"
fi
# An upgrade cannot be undone without the old version's files: say so.
upgraded=$(awk '$1 == "Inst" && $3 ~ /^\[/ { printf "%s %s, ", $2, $3 }' "$work/simulated")
[[ -z $upgraded ]] || echo "apt upgrades, and leaves upgraded, what the package needs newer: ${upgraded%, }"
installed=yes
apt_quiet install --no-install-recommends "$deb" || fail "apt-get install failed"
while read -r f; do [[ -e $f ]] || fail "$f is in the package but not installed"; done <"$work/files"

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli rejects $metainfo"; }

# The companion from the installed path answers a system.
answer=$(printf '%s\n' 1 1 1 6 1 -1 1 2 2 1 -1 1 | LC_ALL=C.UTF-8 /usr/bin/solve3)
[[ $answer == $'Ответ:\nx=1\ny=2\nz=3' ]] || fail "installed solve3 answered: $answer"

# The window, started as the menu starts it: the entry's Exec line on PATH.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ -n $exec_line ]] || fail "no Exec line in $desktop"
start_private_xvfb "$work" -noreset 2>"$work/start.log" || fail "$(cat "$work/start.log")"
(cd / && exec env PATH=/usr/bin:/bin LC_ALL=C.UTF-8 $exec_line) >"$work/program.log" 2>&1 &
program_pid=$!
await_program_window "$program_pid" "$work/program.log" 2>"$work/wait.log" ||
  fail "the installed program showed no window: $(cat "$work/wait.log")"
echo "the installed program mapped window $window"

# X11 docks match a window to its entry by the class hint.
wm_class=$(xprop -notype -id "$window" WM_CLASS | sed -n 's/^WM_CLASS = "\([^"]*\)".*/\1/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ $wm_class == "$startup_class" ]] || fail "window class \"$wm_class\", entry's StartupWMClass \"$startup_class\""

# The window's icon: the ARGB words after width and height; the picture is
# grey, so the blue byte is its grey level.
xprop -notype -id "$window" 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr ',' '\n' >"$work/icon_words"
[[ $(head -n 2 "$work/icon_words" | tr -d ' \n') == 3232 ]] || fail "the window's icon is not 32 x 32"
tail -n +3 "$work/icon_words" | awk '{ print $1 % 256 }' >"$work/window_icon.txt"
{ printf 'P2\n32 32\n255\n'; cat "$work/window_icon.txt"; } >"$work/window_icon.pgm"

grey_levels() {  # FILE SIZE: the picture scaled (by box averaging) to SIZE x SIZE, one grey level a line
  convert "$1" -filter Box -resize "$2x$2!" -depth 8 gray:- | od -An -v -tu1 | tr -s ' ' '\n' | sed '/^$/d'
}
# At 32 x 32 the menu's icon is the window's icon, pixel for pixel.
grey_levels "$icons/32x32/apps/$app_id.png" 32 >"$work/file32.txt"
cmp -s "$work/window_icon.txt" "$work/file32.txt" ||
  fail "the installed 32 x 32 icon differs from the window's icon: $(diff "$work/window_icon.txt" "$work/file32.txt" | grep -c '^<') pixels"
# Every other size, brought to 16 x 16 with the window's icon, is the same
# picture: its grey levels differ by 12 at most on average (22 and 24 px,
# whose scaling is not by a whole factor, differ by about 10; another picture,
# such as the icon mirrored, by about 60).
grey_levels "$work/window_icon.pgm" 16 >"$work/window16.txt"
for size_dir in "$icons"/*/apps; do
  file=$size_dir/$app_id.png
  [[ -f $file ]] || continue
  grey_levels "$file" 16 >"$work/file16.txt"
  difference=$(paste "$work/window16.txt" "$work/file16.txt" |
    awk '{ d = $1 - $2; t += d < 0 ? -d : d } END { printf "%.1f", NR == 256 ? t / NR : 999 }')
  awk -v d="$difference" 'BEGIN { exit !(d <= 12) }' ||
    fail "$file is not the window's picture (mean grey difference $difference at 16 x 16)"
done
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=

echo "removing and purging $package"
apt_quiet remove "$package" || fail "apt-get remove failed"
while read -r f; do [[ ! -e $f ]] || fail "$f is left after apt-get remove"; done <"$work/files"
# With no configuration files, removal already forgets the package; were
# any left (state config-files), purge must take them.
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'config-files'; then
  apt_quiet purge "$package" || fail "apt-get purge failed"
  while read -r f; do [[ ! -e $f ]] || fail "$f is left after apt-get purge"; done <"$work/files"
fi
status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
[[ -z $status || $status == *not-installed ]] || fail "dpkg still has $package: $status"
installed=
if [[ ${#brought_in[@]} -gt 0 ]]; then
  apt_quiet purge "${brought_in[@]}" || fail "apt-get purge of the packages installed with $package failed"
  for p in "${brought_in[@]}"; do
    ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || fail "$p, installed with $package, is left"
  done
  brought_in=()
fi
echo "PASS: installed, started, matched its icons, removed without a trace"
