#!/usr/bin/env bash
# Fails unless a committed generated file is byte for byte what its generator
# prints now, so that the two cannot drift apart.
#
# Usage: check_generated.sh COMMITTED_FILE GENERATOR [ARGUMENTS...]
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 COMMITTED_FILE GENERATOR [ARGUMENTS...]" >&2
  exit 2
fi
committed=$1
shift
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
"$@" >"$fresh"
if ! cmp -s "$committed" "$fresh"; then
  echo "FAIL: $committed is not what the generator prints now (- committed, + generated):"
  diff -u "$committed" "$fresh" | head -n 40 || true
  echo "regenerate it with: $* > $committed"
  exit 1
fi
echo "ok: $committed is the generator's output ($(wc -l <"$committed") lines)"
