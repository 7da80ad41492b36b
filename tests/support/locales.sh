# shellcheck shell=bash
# Sourced by the test scripts that need a locale the machine may not have
# generated; the same rule as tests/support/locales.h: away from CI the test
# is skipped (status 77, which CTest is told means a skip), under CI it
# fails.
#
# require_locales NAME...: returns when every locale is installed, else
# says which are not and how to generate them, and ends the script.
require_locales() {
  local name missing=()
  for name in "$@"; do
    # The C library complains on standard error about a locale it cannot load.
    [[ -z $(LC_ALL=$name locale 2>&1 >/dev/null) ]] || missing+=("$name")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  local ci=${CI:-}
  local under_ci=0
  [[ -n $ci && $ci != false && $ci != 0 ]] && under_ci=1
  {
    ((under_ci)) && printf 'FAIL: under CI: '
    echo "locales not generated on this machine: ${missing[*]}"
    echo "  generate them with scripts/install-deps.sh, or by hand: uncomment the lines \"ru_RU.UTF-8 UTF-8\""
    echo "  and \"de_DE.UTF-8 UTF-8\" in /etc/locale.gen, then run locale-gen (as root)"
  } >&2
  ((under_ci)) && exit 1
  exit 77
}
