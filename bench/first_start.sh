#!/usr/bin/env bash
# The first start against `chdman extractcd`, on two synthetic discs made
# into CHD images with the CHD tool's defaults:
#   big.chd  ~190 MB of 40 files, half random, half a repeated pattern;
#   lzma.chd ~450 MB of files that compress about as game data does (4-bit
#            symbols, text, a little noise): almost all of its hunks are LZMA.
# Each is unpacked by the program (read-back and fsync included) and
# extracted by chdman on the same file system, warm cache, best of three
# each, with the time the unpack spends in fsync. Then, for the LZMA image,
# the unpack at 0 (every hunk decoded on the unpacking thread), 1, 2, 4 and
# 8 read-ahead workers and the time of its parts measured one by one:
# decoding (every file read through the disc at 8 workers), writing (the same
# bytes written without a flush), fsync and the read-back. Needs the release
# build (tools/build.sh release varnel mkdisc varnel_host_bench).
#   bench/first_start.sh [work folder, default /tmp/varnel-first-start]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/varnel-first-start}
bin="$top/build/release"
mkdir -p "$work/data" "$work/lzma" "$work/player"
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
if [ ! -f lzma.chd ]; then
  python3 - <<'PY'
import os, random
random.seed(11)
alphabet = bytes(0x20 + (i * 37) % 16 for i in range(256))
letters = "abcdefghijklmnopqrstuvwxyz"
words = ["".join(random.choice(letters) for _ in range(random.randint(3, 9))) for _ in range(3000)]
lines, made, i = [], 0, 0
while made < 450 << 20:
    size = min(random.randint(3 << 20, 12 << 20), (450 << 20) - made)
    parts, have = [], 0
    while have < size:
        n = min(random.randint(16 << 10, 256 << 10), size - have)
        kind = random.random()
        if kind < 0.55:
            parts.append(os.urandom(n).translate(alphabet))
        elif kind < 0.95:
            parts.append(" ".join(random.choices(words, k=n // 5 + 1)).encode()[:n].ljust(n, b" "))
        else:
            parts.append(os.urandom(n))
        have += n
    open(f"lzma/G{i:02d}.BIN", "wb").write(b"".join(parts))
    lines.append(f"file DATA/G{i:02d}.BIN lzma/G{i:02d}.BIN")
    made, i = made + size, i + 1
open("lzma.txt", "w").write("\n".join(lines) + "\n")
PY
  "$bin/mkdisc" lzma.txt --chd lzma.chd
fi
# The player's files are the program's own folder: run a copy from here.
cp "$bin/varnel" player/varnel
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc; }
best() { sort -n | head -1; }
fsyncs() { awk -F'<' '{gsub(">", "", $2); s += $2} END {printf "%.3f", s}' "$1"; }
for image in big lzma; do
  ours=$(for i in 1 2 3; do rm -rf player/disc player/varnel.ini; cat $image.chd >/dev/null
         seconds env VARNEL_NO_UPDATE_CHECK=1 player/varnel "$work/$image.chd"; done | best)
  theirs=$(for i in 1 2 3; do rm -f out.bin out.cue; cat $image.chd >/dev/null
           seconds chdman extractcd -i $image.chd -o out.cue -ob out.bin -f; done | best)
  rm -rf player/disc player/varnel.ini out.bin out.cue
  VARNEL_NO_UPDATE_CHECK=1 strace -f -T -e trace=fsync -o fsync.txt player/varnel "$work/$image.chd" >/dev/null 2>&1 || true
  rm -rf player/disc player/varnel.ini
  echo "$image.chd: first start ${ours}s, chdman extractcd ${theirs}s," \
       "ratio $(echo "scale=2; $ours / $theirs" | bc), fsync $(fsyncs fsync.txt)s"
done
# The unpack of the LZMA image at each number of workers, and its parts.
VARNEL_UNPACK_BENCH="$work/lzma.chd" "$bin/bench/host/varnel_host_bench" --benchmark_format=csv 2>/dev/null \
  | grep -E '^"(unpack|decode|writeAndReadBack)' | tr -d '"' >bench.csv
VARNEL_UNPACK_BENCH="$work/lzma.chd" strace -f -T -e trace=fsync -o fsync8.txt \
  "$bin/bench/host/varnel_host_bench" --benchmark_filter='unpack/8' >/dev/null 2>&1 || true
awk -F, -v fsync="$(fsyncs fsync8.txt)" '
  { split($1, name, "/"); key = name[1] "/" name[2]; t[key] = $3 / 1000; peak[key] = $11 }
  END {
    for (w = 0; w <= 8; w = (w == 0 ? 1 : w * 2))
      printf "lzma.chd unpack at %d workers: %.2fs, peak heap %.1f MiB (decoding alone %.2fs)\n",
             w, t["unpack/" w], peak["unpack/" w], t["decode/" w]
    total = t["unpack/8"]
    printf "lzma.chd at 8 workers, parts timed alone against the unpack'"'"'s %.2fs:" \
           " decoding %.2fs (%d%%), writing %.2fs (%d%%), fsync %.2fs (%d%%), read-back %.2fs (%d%%)\n",
           total, t["decode/8"], 100 * t["decode/8"] / total, t["writeAndReadBack/write"],
           100 * t["writeAndReadBack/write"] / total, fsync, 100 * fsync / total,
           t["writeAndReadBack/read_back"], 100 * t["writeAndReadBack/read_back"] / total
  }' bench.csv
echo "load average during the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
