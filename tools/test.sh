#!/usr/bin/env bash
# Builds the tests under the sanitizers and runs them all.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh" test
jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# One process a test suite, not one a case: a sanitized process's start and
# end cost more than most cases (cmake/VarnelTestCases.cmake). A suite has
# 300 seconds a case; a failing case is named in its suite's output.
export VARNEL_TEST_GROUPS=${VARNEL_TEST_GROUPS:-suite}
cd "$top/build/test"
ctest --output-on-failure -j "$jobs" --timeout 300
