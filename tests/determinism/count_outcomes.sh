#!/usr/bin/env bash
# Counts the outcomes in solve3's output and prints
#
#     systems N answers A data-errors E
#
# An answer is the four lines "Ответ:", "x=…", "y=…", "z=…"; a data error is
# the one line "Ошибка данных!!!! " (trailing blank included). Any other line,
# or an answer cut short, makes the output malformed: the script then names
# the line on standard error and exits with 1, so a build that writes
# something else cannot pass for one that agrees.
#
# Usage: count_outcomes.sh OUTPUT_FILE
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 OUTPUT_FILE" >&2
  exit 2
fi

LC_ALL=C awk '
  BEGIN { expect = ""; answers = 0; errors = 0; bad = 0 }
  expect == "" && $0 == "Ответ:" { expect = "x"; next }
  expect == "" && $0 == "Ошибка данных!!!! " { errors++; next }
  expect != "" && substr($0, 1, 2) == expect "=" && length($0) > 2 {
    if (expect == "x") expect = "y"
    else if (expect == "y") expect = "z"
    else { expect = ""; answers++ }
    next
  }
  {
    printf "count_outcomes.sh: line %d is not what solve3 writes%s: \"%s\"\n", NR,
           (expect == "" ? "" : " (expected the " expect " line of an answer)"), substr($0, 1, 80) > "/dev/stderr"
    bad = 1
    exit 1
  }
  END {
    if (bad) exit 1
    if (expect != "") {
      printf "count_outcomes.sh: the output ends inside an answer, before its %s line\n", expect > "/dev/stderr"
      exit 1
    }
    printf "systems %d answers %d data-errors %d\n", answers + errors, answers, errors
  }
' "$1"
