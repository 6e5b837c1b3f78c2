#!/usr/bin/env bash
# Checks an optimised build's races against the pins (tests/pins/race_pins.txt)
# through the build's whole-race check (the ctest label race-end): the default
# race's and the free run's first 600 ticks and the default race run to its
# end, stepped as the headless run steps them, on the synthetic disc, and the
# default race's tick 600 drawn on the CPU reference device. Its cases run
# side by side, one a core.
#   tools/race-pins.sh BUILD_FOLDER [DISC_FOLDER]
# The disc is made with the build's mkdisc unless DISC_FOLDER holds one. The
# headless run's output goes to BUILD_FOLDER/race-pins/; a pin that differs
# is named with both values, and the script then fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: tools/race-pins.sh BUILD_FOLDER [DISC_FOLDER]}
pins="$top/tests/pins/race_pins.txt"
out="$build/race-pins"
rm -rf "$out" && mkdir -p "$out"
disc=${2:-$out/disc}
if [[ ! -d $disc ]]; then
  "$build/mkdisc" "$top/tools/demo/disc.txt" "$disc" >/dev/null
fi

pin() {
  local value
  value=$(awk -v name="$1" '$1 == name { print $2 }' "$pins")
  if [[ -z $value ]]; then
    echo "race-pins: $pins has no pin $1" >&2
    exit 2
  fi
  echo "$value"
}

failed=0
check() { # name, the value found
  local want
  want=$(pin "$1")
  if [[ $2 != "$want" ]]; then
    echo "race-pins: $1 is $2 from $build, pinned $want" >&2
    failed=1
  fi
}

echo "both races' first 600 ticks, the default race to its end and its tick 600's picture (ctest -L race-end):"
if ! ctest --test-dir "$build" -L race-end -j "$(nproc)" -V >"$out/race-end.txt" 2>&1; then
  cat "$out/race-end.txt" >&2
  failed=1
fi
sed -n 's/^[0-9]*: \(the free run\|the default race\)/\1/p' "$out/race-end.txt"

if ((failed)); then
  echo "race-pins: $build's races differ from the pins" >&2
  exit 1
fi
echo "race-pins: $build's races match every pin"
