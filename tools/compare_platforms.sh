#!/usr/bin/env bash
# The same answers give the same archive on Linux, on Windows and under
# Node.js, and the same log apart from Windows' line ends: runs the Linux
# build and another build on fresh synthetic archives, in a folder with a
# non-ASCII name, and compares what they leave. The other build is a
# Windows one (velmora-randomizer.exe, run under Wine) or the Node.js one
# (velmora-randomizer.cjs), whose console output must match Linux's too.
#   tools/compare_platforms.sh LINUX_BUILD_DIR WINDOWS_OR_NODE_BUILD_DIR
set -euo pipefail

linux="$(cd "$1" && pwd)"
other="$(cd "$2" && pwd)"
if [ -e "$other/velmora-randomizer.cjs" ]; then
  platform=node name=Node.js
  run_other() { node "$other/velmora-randomizer.cjs"; }
else
  platform=windows name=Windows
  export WINEDEBUG=-all WINEPREFIX="$other/wineprefix"
  run_other() { wine "$other/velmora-randomizer.exe"; }
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Path, backup, then: every area with its shuffle; every other area; prices
# only. Seeds with accents, Cyrillic and an emoji, and one byte 0x1A. The
# last script starts the tool in the folder above and types the path through
# the non-ASCII folder (with Windows' separator there), backs up and re-rolls.
scripts=(
  $'\n1\n1\n1\n1.5\n0.5\n0.5\n0.5\n1\n1\n1.25\n0.3\n0.3\n0.3\n1\n1\n2\n0.2\n0.4\n0.6\n0.8\n1\n1\n2.5\n0.7\n1\n1\n1\n1\n10\n0.5\n1\n1\ncr\xc3\xa8me \xf0\x9f\x8e\xb2\n1\n'
  $'\n0\n0\n1\n0\n1\n0.5\n0.5\n0.5\n0\n1\n0\n2\n0.9\n0\n1\n0\n1\n5\n0.3\n0\n\xd0\xa1\xd0\xb5\xd0\xbc\xd1\x8f\x1a\n1\n'
  $'\n1\n0\n0\n0\n0\n1\n0\n0\n1\n2\n1\n2\n0\nseed\r\n1\r\n'
  "FOLDER/GAME.PAC"$'\n1\n1\n1\n1\n0.5\n0.5\n0.5\n0\n0\n0\n0\n0\n0\n1\n5\n0.5\n0\none\n1\n'"FOLDER/GAME.PAC"$'\n0\n1\n0\n1\n0.5\n0.5\n0.5\n0\n0\n0\n0\n0\n0\n1\n5\n0.5\n0\ntwo\n1\n'
)
folder_name=$(printf '%b' "Caf\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")
status=0
for i in "${!scripts[@]}"; do
  for side in linux "$platform"; do
    folder="$work/$side-$i/$folder_name"
    mkdir -p "$folder"
    "$linux/velmora-make-archive" "$folder/GAME.PAC" --seed 4 >/dev/null
    script="${scripts[$i]}" start="$folder"
    if [[ "$script" == FOLDER/* ]]; then
      start="$work/$side-$i" separator=/
      [ "$side" = windows ] && separator='\'
      script="${script//FOLDER\//$folder_name$separator}"
    fi
    printf '%s' "$script" > "$work/answers"
    if [ "$side" = linux ]; then
      (cd "$start" && "$linux/velmora-randomizer" < "$work/answers" > "$work/$side-$i.out" 2>&1) || true
    else
      (cd "$start" && run_other < "$work/answers" > "$work/$side-$i.out" 2>&1) || true
    fi
  done
  a="$work/linux-$i/$folder_name" b="$work/$platform-$i/$folder_name"
  for file in GAME.PAC GAME.PAC.backup GAME.PAC.velmora; do
    for at in "$a" "$b"; do
      [ -e "$at/$file" ] || { [ "$file" = GAME.PAC.backup ] && [ "$i" = 1 ]; } ||
        { echo "script $i: $file is missing from ${at#"$work"/}"; status=1; }
    done
    if [ -e "$a/$file" ] || [ -e "$b/$file" ]; then
      cmp -s "$a/$file" "$b/$file" || { echo "script $i: $file differs between Linux and $name"; status=1; }
    fi
  done
  # The logs go to the folder the tool started in.
  if [[ "${scripts[$i]}" == FOLDER/* ]]; then a="$work/linux-$i" b="$work/$platform-$i"; fi
  logs_a=("$a"/VelmoraWii_*.txt) logs_b=("$b"/VelmoraWii_*.txt)
  if [ ! -e "${logs_a[0]}" ] || [ ! -e "${logs_b[0]}" ]; then
    echo "script $i: a log is missing"; status=1; continue
  fi
  if [ "$platform" = windows ]; then
    if ! cmp -s "${logs_a[0]}" <(tr -d '\r' < "${logs_b[0]}"); then
      echo "script $i: the logs differ beyond their line ends"; status=1
    fi
    if ! grep -q $'\r$' "${logs_b[0]}"; then
      echo "script $i: the Windows log lacks CR LF line ends"; status=1
    fi
  else
    cmp -s "${logs_a[0]}" "${logs_b[0]}" || { echo "script $i: the logs differ"; status=1; }
    cmp -s "$work/linux-$i.out" "$work/node-$i.out" || { echo "script $i: the console output differs"; status=1; }
  fi
  echo "script $i: Linux and $name agree (${logs_a[0]##*/})"
done
exit "$status"
