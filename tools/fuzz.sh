#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-16, ASan+UBSan) and runs each one.
#   tools/fuzz.sh [seconds] [target]
# Each target starts from its seed corpus in fuzz/corpus/<name>/ (a copy, so
# the checkout is never changed) and runs for the given seconds (default 20).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
only=${2:-}
shopt -s nullglob
targets=()
for source in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
[ ${#targets[@]} -eq 0 ] && exit 0
"$top/tools/build.sh" fuzz "${targets[@]}" >/dev/null
status=0
passed=0
failed=0
for source in "$top"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  corpus=$(mktemp -d)
  seeds="$top/fuzz/corpus/${name%_fuzz}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzz: $name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$top/build/fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=0 "$corpus" > "$corpus.log" 2>&1; then
    tail -n 60 "$corpus.log"
    echo "fuzz: $name FAILED"
    status=1
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
  rm -rf "$corpus" "$corpus.log"
done
echo "fuzz: $passed passed, $failed failed"
exit $status
