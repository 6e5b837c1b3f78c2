#!/usr/bin/env bash
# Checks an optimised build's races against the pins (tests/pins/race_pins.txt):
# the default race's and the free run's first 600 ticks, then the default race
# run to its end, each from the synthetic disc with that build's varnel-inspect.
#   tools/race-pins.sh BUILD_FOLDER [DISC_FOLDER]
# The disc is made with the build's mkdisc unless DISC_FOLDER holds one. Each
# run's output goes to BUILD_FOLDER/race-pins/; a pin that differs is named
# with both values, and the script then fails.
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

run() { # race name, output file, varnel-inspect's race arguments...
  local race=$1 file=$2
  shift 2
  "$build/varnel-inspect" "$disc" --race "$@" >"$file"
  echo "$race:"
  grep -E '^  (ticks run|end|replay hash|audio hash|time per tick)' "$file"
}

field() { sed -n "s/^  $2 //p" "$1"; }

run "the default race, 600 ticks" "$out/default-600.txt" --ticks 600
check default.600.replay "$(field "$out/default-600.txt" 'replay hash')"
check default.600.audio "$(field "$out/default-600.txt" 'audio hash')"

run "the free run, 600 ticks" "$out/free-600.txt" --free-run --ticks 600
check free.600.replay "$(field "$out/free-600.txt" 'replay hash')"
check free.600.audio "$(field "$out/free-600.txt" 'audio hash')"

run "the default race to its end" "$out/default-end.txt"
check default.end.ticks "$(field "$out/default-end.txt" 'ticks run')"
end=$(field "$out/default-end.txt" 'end:')
kind=$(sed -n 's/^kind \([0-9]*\), reason \([0-9]*\):.*/\1/p' <<<"$end")
reason=$(sed -n 's/^kind \([0-9]*\), reason \([0-9]*\):.*/\2/p' <<<"$end")
check default.end.kind "${kind:-none}"
check default.end.reason "${reason:-none}"
check default.end.replay "$(field "$out/default-end.txt" 'replay hash')"
check default.end.audio "$(field "$out/default-end.txt" 'audio hash')"

if ((failed)); then
  echo "race-pins: $build's races differ from the pins" >&2
  exit 1
fi
echo "race-pins: $build's races match every pin"
