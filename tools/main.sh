#!/usr/bin/env bash
# The program's main job on this machine: build the optimised program and run it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh" release
"$top/build/release/varnel" --version
