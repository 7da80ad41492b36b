#!/usr/bin/env bash
# The Win32 window under Wine on a private Xvfb, driven by real key and mouse
# events (xdotool) and read back from outside by the probe (WM_GETTEXT,
# the focus of the window's thread, the box's controls). Every step waits
# for the state it checks, never for a time.
#
# Usage: window_test.sh BUILD_DIR WORK_DIR
#   BUILD_DIR: the MinGW build (win32/system-solver.exe, tests/windows/probe.exe,
#   tools/solve3.exe)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
work=$2
mkdir -p "$work"
work=$(cd "$work" && pwd)
source "$root/scripts/private-xvfb.sh"
source "$here/wine_prefix.sh"

window_exe="$build/win32/system-solver.exe"
probe_exe="$build/tests/windows/probe.exe"
solve3_exe="$build/tools/solve3.exe"
window_pid=""
xvfb_pid=""
cleanup() {
  end_wine_prefix
  stop_processes "$window_pid" "$xvfb_pid"
}
trap cleanup EXIT

source "$here/checks.sh"

probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }

# wait_for PATTERN [SECONDS]: the probe's dump until a line matches the
# extended regular expression; the last dump is in $state either way.
state=""
wait_for() {
  local pattern=$1 deadline=$((SECONDS + ${2:-30}))
  while :; do
    state=$(probe dump)
    grep -qE -- "$pattern" <<<"$state" && return 0
    ((SECONDS < deadline)) || return 1
  done
}
line_of() { grep -E -- "$1" <<<"$state" | head -n 1; }
control_text() { line_of "^control $1 " | cut -d' ' -f8-; }

start_private_xvfb "$work" || exit 1
make_wine_prefix "$work/prefix" || exit 1

# start_window [VARIABLE=VALUE...]: the program in that environment. Wine's
# trace of the locale calls goes to window.log, to count the program's
# readings of the decimal symbol.
start_window() {
  env "$@" WINEDEBUG=trace+nls wine "$window_exe" >"$work/window.log" 2>&1 &
  window_pid=$!
  wait_for '^focus 2$' 60
}
stop_window() {
  [[ -n $window_pid ]] || return 0
  xdotool key --clearmodifiers alt+F4
  wait "$window_pid"
  window_pid=""
}

if start_window; then pass "the window opens with the first field focused"; else
  fail "the window opens with the first field focused" "$state"
  exit 1
fi

# ---- Placement, client area, every control's rectangle within 1 px.
layout=$(probe layout)
read -r _ x y cw ch <<<"$(grep '^window' <<<"$layout")"
read -r _ ox oy _ _ acw ach _ <<<"$(line_of '^window ')"
if [[ $ox == "$x" && $oy == "$y" && $acw == "$cw" && $ach == "$ch" ]]; then
  pass "placed at ($x, $y) with a ${cw}x${ch} client area"
else
  fail "placed at ($x, $y) with a ${cw}x${ch} client area" "$(line_of '^window ')"
fi
within() { local d=$(($1 - $2)); ((d >= -1 && d <= 1)); }
# described_layout: what in $state stands off the description's rectangles
# by more than 1 px, one line each; nothing when all stand right.
described_layout() {
local bad="" index left top width height sizing al at aw ah
while read -r _ index left top width height sizing; do
  read -r _ _ _ al at aw ah _ <<<"$(line_of "^control $index ")"
  ok=1
  within "$al" "$left" && within "$at" "$top" || ok=0
  if [[ $sizing != both ]]; then within "$aw" "$width" || ok=0; fi
  # A field's height follows its font: the description's field height.
  if [[ $sizing == fixed ]]; then within "$ah" "$height" || ok=0; fi
  ((ok)) || bad+="control $index: $al $at $aw $ah, described $left $top $width $height ($sizing)"$'\n'
done < <(grep '^control' <<<"$layout")
for index in 1 6 11; do  # the operator labels measure their text: 113 x 13 in Tahoma
  read -r _ _ _ _ _ aw ah _ <<<"$(line_of "^control $index ")"
  read -r _ _ _ _ width height _ <<<"$(grep "^control $index " <<<"$layout")"
  ((aw - width >= -1 && aw - width <= 1 && ah - height >= -1 && ah - height <= 1)) ||
    bad+="operator label $index measures ${aw}x${ah}, described ${width}x${height}"$'\n'
done
printf '%s' "$bad"
}
bad=$(described_layout)
if [[ -z $bad ]]; then pass "every control stands where the description puts it (1 px)"; else
  fail "every control stands where the description puts it (1 px)" "$bad"
fi

# ---- Pixels: the background and, after a solve, pure red in the answer.
read -r _ cx cy <<<"$(line_of '^client ')"
pixel() {  # pixel X Y (client coordinates) -> rrggbb
  import -window root -crop "1x1+$((cx + $1))+$((cy + $2))" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f' | head -n 1
}
background=$(grep '^background' <<<"$layout" | cut -d' ' -f2)
got=$(pixel 4 $((ch - 4)))
if [[ $got == "$background" ]]; then pass "the background is #$background"; else
  fail "the background is #$background" "pixel at (4, $((ch - 4))): #$got"
fi

# ---- A typed case, answered as solve3.exe answers it.
type_system() {  # twelve values, typed field by field with Tab from Edit1
  local value
  for value in "$@"; do
    xdotool type --delay 1 -- "$value"
    xdotool key Tab
  done
}
case1=(2 1 -1 8 -3 -1 2 -11 -2 1 2 -3)
type_system "${case1[@]}"
# The label shows the answer's lines, read back with their line ends as
# \r\n; solve3.exe writes the same lines.
expected=$(printf '%s\n' "${case1[@]}" | wine "$solve3_exe" 2>/dev/null | tr -d '\r' | sed -e ':a' -e 'N' -e '$!ba' -e 's/\n/\\r\\n/g')
if wait_for '^focus 17$'; then pass "Tab after the twelfth field reaches the button"; else
  fail "Tab after the twelfth field reaches the button" "$(line_of '^focus')"
fi
xdotool key Return
if wait_for "^control 16 Static [0-9]+ [0-9]+ [0-9]+ [0-9]+ $(sed 's/[.\\]/\\&/g' <<<"$expected")$"; then
  pass "Enter on the button answers as solve3.exe does: $expected"
else
  fail "Enter on the button answers as solve3.exe does: $expected" "$(line_of '^control 16 ')"
fi
read -r _ _ _ al at aw ah _ <<<"$(line_of '^control 16 ')"
if ((ah >= 4 * 15)); then pass "the answer label grew to its four lines (${aw}x${ah})"; else
  fail "the answer label grew to its four lines" "$(line_of '^control 16 ')"
fi
red=0
for ((py = at; py < at + ah; py += 1)); do
  row=$(import -window root -crop "${aw}x1+$((cx + al))+$((cy + py))" -depth 8 txt:- 2>/dev/null | grep -ci '#FF0000')
  red=$((red + row))
done
if ((red > 20)); then pass "the answer is drawn in pure red ($red pixels)"; else
  fail "the answer is drawn in pure red" "$red pure-red pixels"
fi

# ---- The Tab cycle wraps at both ends; keyboard entry selects the text.
xdotool key Tab
if wait_for '^focus 2$' && wait_for '^selection 0 1$'; then
  pass "Tab on the button wraps to the first field and selects its text"
else
  fail "Tab on the button wraps to the first field and selects its text" "$state"
fi
xdotool key shift+Tab
if wait_for '^focus 17$'; then pass "Shift+Tab in the first field goes to the button"; else
  fail "Shift+Tab in the first field goes to the button" "$(line_of '^focus')"
fi
xdotool key Right
if wait_for '^focus 2$'; then pass "an arrow key on the button moves to the next control"; else
  fail "an arrow key on the button moves to the next control" "$(line_of '^focus')"
fi
xdotool key ctrl+Tab
xdotool key shift+Tab
if wait_for '^focus 17$' && ! grep -q '^box' <<<"$state"; then
  pass "Ctrl+Tab stays in the field"
else
  fail "Ctrl+Tab stays in the field" "$(line_of '^focus')"
fi

# ---- A mouse click places the caret and selects nothing.
read -r _ _ _ fl ft fw fh _ <<<"$(line_of '^control 3 ')"
xdotool mousemove $((cx + fl + fw - 3)) $((cy + ft + fh / 2)) click 1
if wait_for '^focus 3$' && wait_for '^selection ([0-9]+) \1$'; then
  pass "a click into a field selects nothing"
else
  fail "a click into a field selects nothing" "$state"
fi

# ---- Enter in a field does nothing: a bad value, Enter, then Tab; the box
# would have opened before the Tab arrived.
xdotool key Home shift+End
xdotool type "x"
xdotool key Return Tab
if wait_for '^focus 4$' && ! grep -q '^box' <<<"$state" &&
  [[ $(control_text 16) == "$expected" ]]; then
  pass "Enter in a field neither solves nor opens the box"
else
  fail "Enter in a field neither solves nor opens the box" "$state"
fi

# ---- The data-error box: its text, caption, one OK, no icon; every way of
# closing it; the answer kept and the focus back on the button.
# From the third field ten Tabs reach the button; after each box the focus
# is back there.
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
wait_for '^focus 17$' || fail "ten Tabs from the third field reach the button" "$(line_of '^focus')"
box_opened() {
  xdotool key space
  wait_for '^focus box-button$'
}
check_box_contents() {
  local problems=""
  grep -qx 'box Система уравнений' <<<"$state" || problems+="caption: $(line_of '^box')"$'\n'
  grep -qx 'text Ошибка данных!!!! ' <<<"$state" || problems+="text: $(line_of '^text')"$'\n'
  [[ $(grep -c '^button' <<<"$state") == 1 ]] || problems+="buttons: $(grep '^button' <<<"$state")"$'\n'
  grep -qx 'button OK' <<<"$state" || problems+="button text"$'\n'
  ! grep -q '^icon' <<<"$state" || problems+="an icon is shown"$'\n'
  [[ -z $problems ]] || { printf '%s' "$problems"; return 1; }
}
close_ways=("key Return" "key Escape" "key space" "click" "key alt+F4")
first=1
for way in "${close_ways[@]}"; do
  if ! box_opened; then
    fail "the box opens for a bad field ($way)" "$state"
    continue
  fi
  if ((first)); then
    if problems=$(check_box_contents); then pass "the box shows its caption, text and one OK, no icon"; else
      fail "the box shows its caption, text and one OK, no icon" "$problems"
    fi
    first=0
  fi
  if [[ $way == click ]]; then
    box=$(xdotool search --name '^Система уравнений$' | tail -n 1)
    # The OK button is the box's only button: click the middle of its row.
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 20)) click 1
  else
    xdotool $way
  fi
  if wait_for '^focus 17$' && ! grep -q '^box' <<<"$state" && [[ $(control_text 16) == "$expected" ]]; then
    pass "closing the box by $way: the answer kept, the focus on the button"
  else
    fail "closing the box by $way: the answer kept, the focus on the button" "$state"
  fi
done

# ---- A paste keeps the first line.
xdotool key Tab
wait_for '^focus 2$'
probe clip '7\n8' || fail "the probe could not fill the clipboard"
xdotool key ctrl+v
if wait_for '^control 2 Edit [0-9]+ [0-9]+ [0-9]+ [0-9]+ 7$'; then pass "a paste of two lines keeps the first"; else
  fail "a paste of two lines keeps the first" "$(line_of '^control 2 ')"
fi

# ---- Regional settings. Each settings-change notice and each
# "TaskbarCreated" makes the program read the decimal symbol again: seen in
# Wine's trace of GetLocaleInfoW with LOCALE_SDECIMAL (0xe), since Wine
# keeps the user's symbol cached per process and a running program would
# read the old value again. A new start reads the new value.
reads() { grep -c 'GetLocaleInfoW (lcid=[0-9a-fx]*,lctype=0xe,' "$work/window.log"; }
international='HKCU\Control Panel\International'
before=$(reads)
wine reg add "$international" /v sDecimal /t REG_SZ /d ';' /f >/dev/null 2>&1
probe notify settings
after_settings=$(reads)
probe notify taskbar
after_taskbar=$(reads)
if ((before >= 1 && after_settings == before + 1 && after_taskbar == after_settings + 1)); then
  pass "WM_SETTINGCHANGE and \"TaskbarCreated\" each read the decimal symbol again"
else
  fail "WM_SETTINGCHANGE and \"TaskbarCreated\" each read the decimal symbol again" \
    "readings: $before at start, $after_settings after the first notice, $after_taskbar after the second"
fi

stop_window
if [[ -z $window_pid ]]; then pass "Alt+F4 ends the program"; else fail "Alt+F4 ends the program"; fi
# The next start must find the new symbol whatever the timing. Left
# running, the wineserver stops by itself a few seconds after its last
# process, saving the registry, and a start right after the window ended
# once read the old symbol on a loaded machine. Stopped here, as before the
# starts below, it has saved the registry before the new start's server
# loads it.
end_wine_prefix

# solve_with SEPARATOR: 2x = 3, y = 1, z = 1, typed into a new start; the
# answer must read and write with SEPARATOR.
solve_with() {
  type_system 2 0 0 3 0 1 0 1 0 0 1 1
  wait_for '^focus 17$' || return 1
  xdotool key Return
  local nl='\\r\\n'  # the dump's \r\n, as a pattern
  wait_for "^control 16 Static [0-9]+ [0-9]+ [0-9]+ [0-9]+ Ответ:${nl}x=1$1""5${nl}y=1${nl}z=1$"
}
if start_window && solve_with ';'; then pass "a new start takes the user's new decimal symbol \";\""; else
  fail "a new start takes the user's new decimal symbol \";\"" "$(line_of '^control 16 ')"
fi
stop_window
# A Russian session. Every Wine process that starts in a locale other than
# the one the user's regional settings were written for writes them afresh
# for its own, so the probe too runs in the Russian locale from here on:
# one started in English would put the English symbol back while the
# window starts.
wine reg delete "$international" /v sDecimal /f >/dev/null 2>&1
end_wine_prefix
export LC_ALL=ru_RU.UTF-8
if start_window && solve_with ','; then pass "the Russian locale gives \",\" in the window"; else
  fail "the Russian locale gives \",\" in the window" "$(line_of '^control 16 ')"
fi
stop_window

# ---- At 144 dpi the layout scales by the ratio of the window font's
# measured height to the layout's, the client area and every control alike;
# the designed position stays.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
end_wine_prefix
if start_window; then
  read -r _ ox oy _ _ acw ach _ <<<"$(line_of '^window ')"
  bad=""
  ((ox == x && oy == y)) || bad+="placed at ($ox, $oy)"$'\n'
  ((acw > cw * 14 / 10)) || bad+="client area ${acw}x${ach} did not grow"$'\n'
  scaled() { echo $((($1 * acw * 2 + cw) / (cw * 2))); }  # v * acw / cw, rounded
  while read -r _ index left top width height sizing; do
    read -r _ _ _ al at aw _ _ <<<"$(line_of "^control $index ")"
    for pair in "$al $(scaled "$left")" "$at $(scaled "$top")"; do
      read -r got want <<<"$pair"
      ((got - want >= -1 && got - want <= 1)) || bad+="control $index: $al $at, scaled $(scaled "$left") $(scaled "$top")"$'\n'
    done
    if [[ $sizing == fixed ]]; then
      want=$(scaled "$width")
      ((aw - want >= -1 && aw - want <= 1)) || bad+="control $index: width $aw, scaled $want"$'\n'
    fi
  done < <(grep '^control' <<<"$layout")
  if [[ -z $bad ]]; then pass "at 144 dpi everything scales with the window font (client ${acw}x${ach})"; else
    fail "at 144 dpi everything scales with the window font" "$(sort -u <<<"$bad")"
  fi

  # ---- A change of density while open (the window dragged to another
  # screen): the layout is made again by the rule used at creation, the
  # window takes the suggested rectangle, and what was typed, the answer
  # and the focus stay. There and back: to 96 dpi it must stand as the
  # description says, back at 144 as this start at 144 stood.
  type_system "${case1[@]}"
  wait_for '^focus 17$'
  xdotool key Return
  if wait_for '^control 16 Static [0-9]+ [0-9]+ [0-9]+ [0-9]+ Ответ:'; then
    at_144=$state
    texts() { grep '^control' <<<"$1" | awk '{ $4 = $5 = $6 = $7 = ""; print }'; }
    kept() {  # kept STEP: the texts and the focus of the start at 144 are still there
      if [[ "$(texts "$state")" == "$(texts "$at_144")" && "$(line_of '^focus')" == "focus 17" ]]; then
        pass "$1: the typed fields, the answer and the focus stay"
      else
        fail "$1: the typed fields, the answer and the focus stay" \
          "$(diff <(texts "$at_144") <(texts "$state"); line_of '^focus')"
      fi
    }
    probe dpi 96 "$cw" "$ch" 60 40
    if wait_for "^window 60 40 [0-9]+ [0-9]+ $cw $ch "; then
      bad=$(described_layout)
      if [[ -z $bad ]]; then pass "moved to 96 dpi: the suggested frame, every control as described (1 px)"; else
        fail "moved to 96 dpi: the suggested frame, every control as described (1 px)" "$bad"
      fi
      kept "moved to 96 dpi"
    else
      fail "moved to 96 dpi: the suggested frame" "$(line_of '^window ')"
    fi
    probe dpi 144 "$acw" "$ach" "$x" "$y"
    if wait_for "^window $x $y [0-9]+ [0-9]+ $acw $ach "; then
      bad=""
      while read -r _ index _ al at aw ah _; do
        read -r _ _ _ bl bt bw bh _ <<<"$(line_of "^control $index ")"
        within "$bl" "$al" && within "$bt" "$at" && within "$bw" "$aw" && within "$bh" "$ah" ||
          bad+="control $index: $bl $bt $bw $bh, at the start at 144 dpi $al $at $aw $ah"$'\n'
      done < <(grep '^control' <<<"$at_144")
      if [[ -z $bad ]]; then pass "back at 144 dpi: every control as at a start at 144 dpi (1 px)"; else
        fail "back at 144 dpi: every control as at a start at 144 dpi (1 px)" "$bad"
      fi
      kept "back at 144 dpi"
    else
      fail "back at 144 dpi: the suggested frame" "$(line_of '^window ')"
    fi
  else
    fail "at 144 dpi the typed system is answered" "$(line_of '^control 16 ')"
  fi
else
  fail "the window opens at 144 dpi" "$state"
fi
stop_window

finish window
