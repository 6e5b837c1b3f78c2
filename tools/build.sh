#!/usr/bin/env bash
# Configures and builds one of the project's builds.
#   tools/build.sh release   optimised program, tools and benchmarks (build/release)
#   tools/build.sh test      the tests under ASan and UBSan (build/test)
#   tools/build.sh fuzz      the libFuzzer targets with clang-16 (build/fuzz)
# Extra arguments go to ninja (targets).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}; shift || true
"$top/tools/install-deps.sh"

# ccache is shared between checkouts of this project on one machine.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}

case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_SANITIZE=OFF -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON) ;;
  test)    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=ON -DVARNEL_BENCH=OFF) ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
                 -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=OFF -DVARNEL_BENCH=OFF -DVARNEL_FUZZ=ON) ;;
  *) echo "usage: tools/build.sh release|test|fuzz [ninja targets]" >&2; exit 2 ;;
esac
dir="$top/build/$kind"
# Configure every time: new area folders are found only at configure time.
cmake -S "$top" -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -- "$@"
