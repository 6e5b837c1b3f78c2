#!/usr/bin/env bash
# varnel-inspect's command line: --help, and each wrong command line refused
# with exit code 2, its reason and the usage, before any disc is opened.
#   arguments_test.sh VARNEL_INSPECT
set -uo pipefail
tool=${1:?usage: arguments_test.sh VARNEL_INSPECT}
failed=0

expect() { # exit code, a text the output must hold, arguments...
  local code=$1 text=$2
  shift 2
  local out status
  out=$("$tool" "$@" 2>&1)
  status=$?
  if [[ $status != "$code" ]] || ! grep -qF -- "$text" <<<"$out"; then
    echo "varnel-inspect $*: exit $status, wanted $code and \"$text\"; it wrote:"
    echo "$out" | head -5
    failed=1
  fi
}

expect 0 "usage: varnel-inspect DISC [ENTRY...]" --help
expect 0 "With --menus it prints one line per reader" --help
expect 2 "varnel-inspect: no disc given"
expect 2 "varnel-inspect: the disc comes first, then --menus" --menus /no/disc
expect 2 'unknown option "--race"' --race /no/disc
expect 2 'unknown option "--verbose"' --verbose
expect 2 'not "abc"' /no/disc abc
expect 2 'not "-1"' /no/disc -1
expect 2 'not "4294967296"' /no/disc 4294967296
expect 2 'not "12x"' /no/disc 12x
# Control bytes in a refused argument are written out, not sent to the terminal.
expect 2 'not "\x1B[2J"' /no/disc $'\e[2J'
# Every refusal also shows the usage.
expect 2 "varnel-inspect DISC --menus" /no/disc abc
expect 2 'not "--race"' /no/disc --race
expect 2 'unknown option "--picture"' --picture 600 out.png
exit $failed
