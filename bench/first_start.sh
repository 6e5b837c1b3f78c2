#!/usr/bin/env bash
# The first start against `chdman extractcd`: a ~190 MB synthetic disc of 40
# files (half random, half a repeated pattern) made into a CHD image, then
# unpacked by the program (read-back and fsync included) and extracted by
# chdman on the same file system, warm cache, best of three each. Also the
# time the unpack spends in fsync. Needs the release build.
#   bench/first_start.sh [work folder, default /tmp/varnel-first-start]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/varnel-first-start}
bin="$top/build/release"
mkdir -p "$work/data" "$work/player"
cd "$work"
if [ ! -f big.chd ]; then
  python3 - <<'PY'
import os, random
random.seed(7)
lines = []
for i in range(40):
    size = random.randint(3_000_000, 7_000_000)
    data = os.urandom(size // 2) + bytes([i & 0xFF, 0x55, 0xAA, 0x00] * (size // 8))
    open(f"data/F{i:02d}.BIN", "wb").write(data)
    lines.append(f"file DATA/F{i:02d}.BIN data/F{i:02d}.BIN")
open("disc.txt", "w").write("\n".join(lines) + "\n")
PY
  "$bin/mkdisc" disc.txt --chd big.chd
fi
# The player's files are the program's own folder: run a copy from here.
cp "$bin/varnel" player/varnel
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc; }
best() { sort -n | head -1; }
ours=$(for i in 1 2 3; do rm -rf player/disc player/varnel.ini; cat big.chd >/dev/null
       seconds env VARNEL_NO_UPDATE_CHECK=1 player/varnel "$work/big.chd"; done | best)
theirs=$(for i in 1 2 3; do rm -f out.bin out.cue; cat big.chd >/dev/null
         seconds chdman extractcd -i big.chd -o out.cue -ob out.bin -f; done | best)
rm -rf player/disc player/varnel.ini
VARNEL_NO_UPDATE_CHECK=1 strace -f -T -e trace=fsync -o fsync.txt player/varnel "$work/big.chd" >/dev/null 2>&1 || true
fsync=$(awk -F'<' '{gsub(">", "", $2); s += $2} END {printf "%.3f", s}' fsync.txt)
echo "first start: ${ours}s, chdman extractcd: ${theirs}s, ratio $(echo "scale=2; $ours / $theirs" | bc), fsync ${fsync}s"
