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
# One target a core at a time: each still runs for its full seconds.
jobs=${VARNEL_FUZZ_JOBS:-$(nproc)}
logs=$(mktemp -d)
run_one() { # name: runs one target, its output in $logs/name.log, "ok" in $logs/name.ok
  local name=$1 corpus seeds
  corpus=$(mktemp -d)
  seeds="$top/fuzz/corpus/${name%_fuzz}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzz: $name for ${seconds}s"
  if ASAN_OPTIONS=detect_leaks=1 "$top/build/fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=0 "$corpus" > "$logs/$name.log" 2>&1; then
    touch "$logs/$name.ok"
  fi
  rm -rf "$corpus"
}
running=0
for source in "$top"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  if (( running >= jobs )); then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait
status=0
passed=0
failed=0
for source in "$top"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  if [ -e "$logs/$name.ok" ]; then
    passed=$((passed + 1))
  else
    tail -n 60 "$logs/$name.log"
    echo "fuzz: $name FAILED"
    status=1
    failed=$((failed + 1))
  fi
done
rm -rf "$logs"
echo "fuzz: $passed passed, $failed failed"
exit $status
