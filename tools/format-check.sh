#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format-16 makes
# of it (the style is the root .clang-format). With --fix, formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format-16 >/dev/null || tools/install-deps.sh
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.c')
if [[ ${1:-} == --fix ]]; then
  clang-format-16 -i "${files[@]}"
  exit 0
fi
clang-format-16 --dry-run --Werror "${files[@]}"
