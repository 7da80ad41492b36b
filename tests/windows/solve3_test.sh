#!/usr/bin/env bash
# solve3.exe under Wine, in the prefix the caller made (WINEPREFIX): the
# determinism corpus gives byte for byte the output of this machine's x87
# build, the exit statuses and messages are those of the Linux companion,
# and the separator follows the user's regional settings (the locale of a
# new process, and the user's own decimal symbol).
#
# Usage: solve3_test.sh SOLVE3_EXE PROBE_EXE LINUX_SOLVE3 WORK_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
solve3=$1
probe=$2
linux=$3
work=$4
mkdir -p "$work"

source "$here/checks.sh"

# ---- The corpus: the same bytes as the Linux x87 build, the same counts.
corpus="$work/corpus.txt"
expected_counts=$(bash "$root/tests/determinism/make_corpus.sh" "$corpus" 20000)
LC_ALL=C "$linux" <"$corpus" >"$work/linux.txt"
reference=$(sha256sum <"$work/linux.txt" | cut -d' ' -f1)
status=0
wine "$solve3" <"$corpus" >"$work/windows.txt" 2>"$work/windows.err" || status=$?
sum=$(sha256sum <"$work/windows.txt" | cut -d' ' -f1)
counts=$(bash "$root/tests/determinism/count_outcomes.sh" "$work/windows.txt" 2>&1)
echo "     linux x86-64 x87   $reference  $expected_counts"
echo "     solve3.exe (wine)  $sum  $counts  status $status"
if [[ $sum == "$reference" && $counts == "$expected_counts" && $status == 1 ]]; then
  pass "the corpus gives the Linux build's bytes and counts"
else
  fail "the corpus gives the Linux build's bytes and counts" "$(head -n 3 "$work/windows.err")"
fi

# ---- Exit statuses and messages.
system=(2 1 -1 8 -3 -1 2 -11 -2 1 2 -3)
run() {  # run INPUT ARG... : sets out, err, status
  status=0
  out=$(printf '%b' "$1" | wine "$solve3" "${@:2}" 2>"$work/err") || status=$?
  err=$(tr -d '\r' <"$work/err")
}
run "$(printf '%s\\n' "${system[@]}")"
if [[ $status == 0 && $out == $'Ответ:\nx=2\ny=3\nz=-1' ]]; then pass "an answer in UTF-8 with LF line ends, status 0"; else
  fail "an answer in UTF-8 with LF line ends, status 0" "status $status: $(od -c <<<"$out" | head -n 3)"
fi
run "$(printf '%s\\r\\n' "${system[@]}")"
if [[ $status == 0 && $out == $'Ответ:\nx=2\ny=3\nz=-1' ]]; then pass "CR LF input reads as LF input"; else
  fail "CR LF input reads as LF input" "status $status: $out"
fi
cases=(
  # input | arguments | status | standard error
  "x\\n1\\n1\\n1\\n1\\n1\\n1\\n1\\n1\\n1\\n1\\n1\\n||1|"
  "1\\n2\\n3\\n||2|solve3: the input ends inside system 1, after 3 of its 12 lines"
  "|--bogus|2|solve3: unexpected argument '--bogus'"
  "||0|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r input args want_status want_err <<<"$c"
  # shellcheck disable=SC2086
  run "$input" $args
  first_err=$(head -n 1 <<<"$err")
  if [[ $status == "$want_status" && $first_err == "$want_err" ]]; then
    pass "status $want_status${want_err:+: $want_err}"
  else
    fail "status $want_status${want_err:+: $want_err}" "status $status: $first_err"
  fi
done
run "" --help
if [[ $status == 0 && $out == Usage:* && $out == *"regional settings"* ]]; then pass "--help names the regional settings"; else
  fail "--help names the regional settings" "status $status"
fi

# ---- A real console. Run from a terminal, Wine gives the program a console
# on it; script(1) is that terminal here. On a console the text goes as
# UTF-16, so the Cyrillic of the answer and of the data error shows as it
# should whatever the console's code page (UTF-8 bytes through the
# byte path would show in the OEM code page: mojibake). Redirected to a
# file in the same session the bytes stay the Linux build's UTF-8 with LF.
printf '%s\n' "${system[@]}" x 1 1 1 1 1 1 1 1 1 1 1 >"$work/console-in.txt"
LC_ALL=C "$linux" <"$work/console-in.txt" >"$work/console-linux.txt"
for locale in C.UTF-8 ru_RU.UTF-8; do
  rm -f "$work/console-file.txt"
  # The terminal's line ends and the console's cursor sequences are not
  # the program's, and the console draws a line's trailing blank as an
  # erase to the end of the line; Wine's own notices go to stderr. The
  # timeout only guards against a hang.
  shown=$(LC_ALL=$locale timeout 120 script -qec \
    "wine '$solve3' <'$work/console-in.txt' 2>/dev/null; wine '$solve3' <'$work/console-in.txt' >'$work/console-file.txt' 2>/dev/null" \
    /dev/null </dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r')
  if [[ $shown == "$(sed 's/ *$//' "$work/console-linux.txt")" ]]; then
    pass "on a console ($locale) the answer and the data error read in Cyrillic"
  else
    fail "on a console ($locale) the answer and the data error read in Cyrillic" "$shown"
  fi
  if cmp -s "$work/console-file.txt" "$work/console-linux.txt"; then
    pass "from a console session ($locale) a file gets the Linux build's bytes"
  else
    fail "from a console session ($locale) a file gets the Linux build's bytes" \
      "$(od -c "$work/console-file.txt" 2>&1 | head -n 3)"
  fi
done

# ---- The separator: a process in the Russian locale reads and writes ",",
# the user's own decimal symbol is followed at the next start, and a symbol
# that cannot be a separator gives ".".
comma_system=(1,5 0 0 3 0 1 0 1 0 0 1 1)
out=$(printf '%s\n' "${comma_system[@]}" | LC_ALL=ru_RU.UTF-8 wine "$solve3" 2>/dev/null | tr -d '\r')
probe_ru=$(LC_ALL=ru_RU.UTF-8 wine "$probe" locale | tr -d '\r')
if [[ $out == $'Ответ:\nx=2\ny=1\nz=1' && $probe_ru == "separator ," ]]; then
  pass "the Russian locale gives \",\""
else
  fail "the Russian locale gives \",\"" "$out / $probe_ru"
fi
international='HKCU\Control Panel\International'
set_symbol() { wine reg add "$international" /v sDecimal /t REG_SZ /d "$1" /f >/dev/null 2>&1; }
for symbol in ';' 'e' '..'; do
  set_symbol "$symbol"
  want=$symbol
  [[ $symbol == ';' ]] || want=.
  got=$(wine "$probe" locale | tr -d '\r')
  out=$(printf '%s\n' "1${want}5" 0 0 3 0 1 0 1 0 0 1 1 | wine "$solve3" 2>/dev/null | tr -d '\r' | sed -n 2p)
  if [[ $got == "separator $want" && $out == "x=2" ]]; then
    pass "the user's decimal symbol \"$symbol\" gives \"$want\" at the next start"
  else
    fail "the user's decimal symbol \"$symbol\" gives \"$want\" at the next start" "$got / $out"
  fi
done
set_symbol .

finish solve3.exe
