#!/usr/bin/env bash
# The installer under Wine, in the prefix the caller made (WINEPREFIX):
# a silent install for the current user puts the files, the Start-menu
# shortcut and the entry of the installed-programs list in place, the
# installed companion runs, and the silent uninstall leaves no file of the
# user's profile and no key behind that was not there before.
#
# Usage: installer_test.sh DIST_DIR WORK_DIR   (DIST_DIR: scripts/windows.sh --build)
set -uo pipefail
dist=$(cd "$1" && pwd)
work=$2
mkdir -p "$work"

source "$(dirname "$0")/checks.sh"

setup=$(echo "$dist"/system-solver-*-windows-x64-setup.exe)
[[ -f $setup ]] || { echo "no installer in $dist"; exit 1; }
version=$(basename "$setup" | sed 's/^system-solver-\(.*\)-windows-x64-setup\.exe$/\1/')
profile=$(echo "$WINEPREFIX"/drive_c/users/*/AppData)
instdir="$profile/Local/Programs/SystemSolver"
shortcut="$profile/Roaming/Microsoft/Windows/Start Menu/Programs/Система уравнений.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\SystemSolver'

# The profile's files (temporary files aside) and the user's registry, as
# text, to compare before and after.
snapshot() {
  (cd "$WINEPREFIX/drive_c/users" && find . -path '*/Temp' -prune -o -print | sort) >"$work/$1.files"
  wine reg export 'HKCU\Software' "$(winepath -w "$work/$1.reg")" /y >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$work/$1.reg" | tr -d '\r' | sed 's/^\xEF\xBB\xBF//' >"$work/$1.reg.txt"
}
# The registry's own record of when keys changed is not a leftover.
registry_lines() { grep -v -e '^$' "$work/$1.reg.txt"; }

snapshot before
status=0
wine "$setup" /S >"$work/install.log" 2>&1 || status=$?
wineserver --wait
files_ok=1
for f in system-solver.exe solve3.exe README-ru.txt LICENSE.txt uninstall.exe; do
  [[ -f $instdir/$f ]] || files_ok=0
done
if [[ $status == 0 && $files_ok == 1 ]] && cmp -s "$instdir/system-solver.exe" "$dist/system-solver.exe"; then
  pass "the silent install puts the five files in the user's programs folder"
else
  fail "the silent install puts the five files in the user's programs folder" \
    "status $status; $(ls "$instdir" 2>&1 | tr '\n' ' ')"
fi
if [[ -f $shortcut ]]; then pass "the Start menu has the shortcut «Система уравнений»"; else
  fail "the Start menu has the shortcut «Система уравнений»" "$(ls "$(dirname "$shortcut")" 2>&1)"
fi
wine reg export "$key" "$(winepath -w "$work/entry.reg")" /y >/dev/null 2>&1
entry=$(iconv -f UTF-16LE -t UTF-8 "$work/entry.reg" 2>/dev/null | tr -d '\r')
missing=""
for want in '"DisplayName"="Система уравнений"' "\"DisplayVersion\"=\"$version\"" \
  '"Publisher"="Разработчики System Solver"' '"DisplayIcon"="C:\\users\\' '"EstimatedSize"=dword:' \
  '"UninstallString"="\"C:\\users\\' '"QuietUninstallString"='; do
  grep -qF -- "$want" <<<"$entry" || missing+="$want"$'\n'
done
size_kb=$(sed -n 's/^"EstimatedSize"=dword:\([0-9a-f]*\)$/\1/p' <<<"$entry")
if [[ -n $size_kb ]] && (($((16#$size_kb)) < 100 || $((16#$size_kb)) > 5000)); then
  missing+="EstimatedSize $((16#$size_kb)) KB"$'\n'
fi
if [[ -z $missing ]]; then pass "the installed-programs entry has its name, icon, version, publisher, size"; else
  fail "the installed-programs entry has its name, icon, version, publisher, size" "$missing$entry"
fi
out=$(printf '%s\n' 2 1 -1 8 -3 -1 2 -11 -2 1 2 -3 | wine "$instdir/solve3.exe" 2>&1 | tr -d '\r')
if [[ $out == $'Ответ:\nx=2\ny=3\nz=-1' ]]; then pass "the installed solve3.exe answers"; else
  fail "the installed solve3.exe answers" "$out"
fi

# The uninstaller copies itself away and starts the copy, which goes on
# after the first process ends: wait until no process of the prefix runs.
status=0
wine "$instdir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || status=$?
wineserver --wait
snapshot after
if [[ $status == 0 && ! -e $instdir && ! -e $shortcut ]]; then pass "the silent uninstall removes the folder and the shortcut"; else
  fail "the silent uninstall removes the folder and the shortcut" "status $status; $(ls "$instdir" 2>&1)"
fi
if diff <(cat "$work/before.files") <(cat "$work/after.files") >"$work/files.diff"; then
  pass "no file of the user's profile is left behind"
else
  fail "no file of the user's profile is left behind" "$(head -n 20 "$work/files.diff")"
fi
if diff <(registry_lines before) <(registry_lines after) | grep -E '^[<>]' | grep -v -e '^. \[' -e '^. #time=' \
  >"$work/registry.diff"; then
  # Only key headers (Wine notes a time per key) may differ; a value may not.
  :
fi
if grep -q 'SystemSolver' "$work/after.reg.txt" || [[ -s $work/registry.diff ]]; then
  fail "no registry value is left behind" "$(grep -n 'SystemSolver' "$work/after.reg.txt" | head; head -n 20 "$work/registry.diff")"
else
  pass "no registry value is left behind"
fi

finish installer
