#!/usr/bin/env bash
# The program's main job on this machine, which has no game disc: build the
# optimised program and tools, make the synthetic disc (content of our own)
# as a folder and as a CHD image, show what the game's readers find on both,
# then start the program with the CHD as its lone argument, as when an image
# is dropped on it: the first start checks the image and unpacks it into the
# folder "disc" in the player's files (here the program's own folder,
# build/release). A later run finds the disc set up already. Last, the
# program runs the default race from the synthetic disc's folder (the one
# just made) with no window (varnel --race --headless --autodrive): its 3,600
# ticks, every frame's facts checked and its frame built, with the replay,
# view facts, command stream and audio hashes; then the same race on the CPU
# reference device on a counter clock: tick 600 as a PNG (varnel --race
# --shot 600) and the first 600 ticks as PNGs with the race's sound as a WAV
# (--shot-range 0-599 --sound-out), and tick 600 of the two-player race and
# of the default race at night; last, beside the race's, the game's main
# menu drawn alone on the same device at menus tick 120 (varnel --menus
# --shot 120).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh" release
bin="$top/build/release"
work="$top/build/demo"
rm -rf "$work" && mkdir -p "$work"

echo "== the synthetic disc"
"$bin/mkdisc" "$top/tools/demo/disc.txt" "$work/folder"
"$bin/mkdisc" "$top/tools/demo/disc.txt" --chd "$work/corvessa-synthetic.chd"
echo "-- career files for --save, from the disc's new-record routine (fresh in slot 0; the second in slot 1 only; one with race modes and cars open; one with the grand prix's classes open too):"
"$bin/mkdisc" --career fresh "$work/folder" "$work/career-fresh.vcar"
"$bin/mkdisc" --career fresh "$work/folder" "$work/career-second.vcar" --slot 1
"$bin/mkdisc" --career cars "$work/folder" "$work/career-cars.vcar"
"$bin/mkdisc" --career classes "$work/folder" "$work/career-classes.vcar"
echo "-- as a folder:"
"$bin/varnel-inspect" "$work/folder"
echo "-- as a CHD image:"
"$bin/varnel-inspect" "$work/corvessa-synthetic.chd"
echo "-- the menus' data, from the folder and from the CHD image (the lines are equal):"
"$bin/varnel-inspect" "$work/folder" --menus | tee "$work/menus-folder.txt"
"$bin/varnel-inspect" "$work/corvessa-synthetic.chd" --menus > "$work/menus-chd.txt"
cmp "$work/menus-folder.txt" "$work/menus-chd.txt"

echo "== varnel corvessa-synthetic.chd"
# No release check from this script: it would ask the release host. After the
# set-up the game's flow of screens (the logo, the cinematic of about 20
# seconds, the title) runs in its window until it is closed: the script
# closes it after 45 seconds with an interrupt, which ends the run as closing
# the window does.
status=0
VARNEL_NO_UPDATE_CHECK=1 timeout --preserve-status -s INT 45 "$bin/varnel" "$work/corvessa-synthetic.chd" || status=$?
echo "== varnel exited with $status"

echo "== varnel --race --headless --autodrive, the default race from the disc's folder"
VARNEL_NO_UPDATE_CHECK=1 "$bin/varnel" --race --headless --autodrive --disc "$work/folder"
echo "== varnel --race --headless exited with 0"

echo "== varnel --race --shot 600, the default race drawn on the CPU reference device"
VARNEL_NO_UPDATE_CHECK=1 "$bin/varnel" --race --disc "$work/folder" --shot 600 --out "$work/shots/shot.png"
echo "== varnel --race --shot-range 0-599 --sound-out, its first ten seconds as pictures and sound"
VARNEL_NO_UPDATE_CHECK=1 "$bin/varnel" --race --disc "$work/folder" --shot-range 0-599 --out "$work/shots/race" \
  --sound-out "$work/shots/race.wav"
echo "== varnel --race --two-players --shot 600 and --time-of-day night --shot 600, a split-screen race and the night"
VARNEL_NO_UPDATE_CHECK=1 "$bin/varnel" --race --disc "$work/folder" --two-players --shot 600 \
  --out "$work/shots/two-players.png"
VARNEL_NO_UPDATE_CHECK=1 "$bin/varnel" --race --disc "$work/folder" --time-of-day night --shot 600 \
  --out "$work/shots/night.png"
echo "== the race on a device exited with 0"

echo "== varnel --menus --shot 120, the main menu drawn on the CPU reference device"
VARNEL_NO_UPDATE_CHECK=1 "$bin/varnel" --menus --shot 120 --disc "$work/folder" --out "$work/shots/menu.png"
echo "== the menus shot exited with 0"
