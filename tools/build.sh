#!/usr/bin/env bash
# Configures and builds one of the project's builds.
#   tools/build.sh release   optimised program, tools, benchmarks and the whole-race check (build/release)
#   tools/build.sh test      the tests under ASan and UBSan (build/test)
#   tools/build.sh fuzz      the libFuzzer targets with clang-16 (build/fuzz)
#   tools/build.sh tsan      the tests that run two threads under ThreadSanitizer
#                            (build/tsan), then runs them (the ctest label `threads`)
#   tools/build.sh clang     the optimised program and tools with clang-16 (build/clang),
#                            to check that both compilers give the same race
#   tools/build.sh windows   the render interface, the Direct3D 12 back end, the
#                            upscalers, the DLSS installer's Windows ties and
#                            varnel-d3d12-probe.exe, cross-compiled with mingw-w64
#                            (build/windows; warnings are errors)
# Extra arguments go to ninja (targets). VARNEL_WERROR=ON in the environment
# makes every warning an error (the build's VARNEL_WERROR option).
# VARNEL_DEBUG_INFO=lines (CI sets it) keeps only the debug information that
# maps code to files and lines: sanitizer reports and stack traces still name
# them, a debugger sees no variables, and the libraries compile a sixth to
# a third faster (the unoptimised test files barely). The code generated is
# the same.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}; shift || true
"$top/tools/install-deps.sh"

# ccache is shared between checkouts of this project on one machine.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}

gcc_g=-g clang_g=-g
if [[ ${VARNEL_DEBUG_INFO:-full} == lines ]]; then
  gcc_g=-g1 clang_g=-gline-tables-only
fi
case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $gcc_g -DNDEBUG"
                 -DVARNEL_SANITIZE=OFF -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON
                 -DVARNEL_RACE_END=ON) ;;
  test)    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 $gcc_g" -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=ON -DVARNEL_BENCH=OFF) ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
                 -DCMAKE_CXX_FLAGS_DEBUG="-O1 $clang_g" -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=OFF -DVARNEL_BENCH=OFF -DVARNEL_FUZZ=ON) ;;
  clang)   args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
                 -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $clang_g -DNDEBUG"
                 -DVARNEL_SANITIZE=OFF -DVARNEL_TESTS=OFF -DVARNEL_BENCH=OFF -DVARNEL_RACE_END=ON) ;;
  windows) args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
                 -DVARNEL_SANITIZE=OFF -DVARNEL_TESTS=OFF -DVARNEL_BENCH=OFF) ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 $gcc_g" -DVARNEL_SANITIZE=OFF -DVARNEL_TSAN=ON
                 -DVARNEL_TESTS=ON -DVARNEL_BENCH=OFF) ;;
  *) echo "usage: tools/build.sh release|test|fuzz|tsan|clang|windows [ninja targets]" >&2; exit 2 ;;
esac
dir="$top/build/$kind"
# Configure every time: new area folders are found only at configure time.
cmake -S "$top" -B "$dir" -G Ninja "${args[@]}" -DVARNEL_WERROR="${VARNEL_WERROR:-OFF}" >/dev/null
if [[ $kind != tsan ]]; then
  cmake --build "$dir" -- "$@"
  exit 0
fi
# The programs whose tests run two threads; each gives its tests the label.
thread_tests=(varnel_audio_thread_tests varnel_menu_sound_thread_tests varnel_rhi_cpu_thread_tests)
cmake --build "$dir" --target "${thread_tests[@]}" -- "$@"
cd "$dir"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# Some kernels place memory where ThreadSanitizer cannot map its shadow; the
# run then needs address-space randomisation off.
if ctest -L threads -N >/dev/null && ! ctest -L threads --output-on-failure --timeout 300; then
  echo "tsan: running again with address-space randomisation off" >&2
  setarch "$(uname -m)" -R ctest -L threads --output-on-failure --timeout 300
fi
