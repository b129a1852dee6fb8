#!/usr/bin/env bash
# The same answers give the same archive on Linux and on Windows, and the same
# log apart from its line ends: runs the Linux build and the Windows build
# (under Wine) on fresh synthetic archives, in a folder with a non-ASCII name,
# and compares what they leave.
#   tools/compare_platforms.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail

linux="$(cd "$1" && pwd)"
windows="$(cd "$2" && pwd)"
export WINEDEBUG=-all WINEPREFIX="$windows/wineprefix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Path, backup, then: every area with its shuffle; every other area; prices
# only. Seeds with accents, Cyrillic and an emoji, and one byte 0x1A. The
# last script starts the tool in the folder above and types the path through
# the non-ASCII folder, backs up and re-rolls.
scripts=(
  $'\n1\n1\n1\n1.5\n0.5\n0.5\n0.5\n1\n1\n1.25\n0.3\n0.3\n0.3\n1\n1\n2\n0.2\n0.4\n0.6\n0.8\n1\n1\n2.5\n0.7\n1\n1\n1\n1\n10\n0.5\n1\n1\ncr\xc3\xa8me \xf0\x9f\x8e\xb2\n1\n'
  $'\n0\n0\n1\n0\n1\n0.5\n0.5\n0.5\n0\n1\n0\n2\n0.9\n0\n1\n0\n1\n5\n0.3\n0\n\xd0\xa1\xd0\xb5\xd0\xbc\xd1\x8f\x1a\n1\n'
  $'\n1\n0\n0\n0\n0\n1\n0\n0\n1\n2\n1\n2\n0\nseed\r\n1\r\n'
  "FOLDER/GAME.PAC"$'\n1\n1\n1\n1\n0.5\n0.5\n0.5\n0\n0\n0\n0\n0\n0\n1\n5\n0.5\n0\none\n1\n'"FOLDER/GAME.PAC"$'\n0\n1\n0\n1\n0.5\n0.5\n0.5\n0\n0\n0\n0\n0\n0\n1\n5\n0.5\n0\ntwo\n1\n'
)
name=$(printf '%b' "Caf\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")
status=0
for i in "${!scripts[@]}"; do
  for platform in linux windows; do
    folder="$work/$platform-$i/$name"
    mkdir -p "$folder"
    "$linux/velmora-make-archive" "$folder/GAME.PAC" --seed 4 >/dev/null
    script="${scripts[$i]}"
    start="$folder"
    if [[ "$script" == FOLDER/* ]]; then
      start="$work/$platform-$i"
      separator=/
      [ "$platform" = windows ] && separator='\'
      script="${script//FOLDER\//$name$separator}"
    fi
    printf '%s' "$script" > "$work/answers"
    if [ "$platform" = linux ]; then
      (cd "$start" && "$linux/velmora-randomizer" < "$work/answers" > /dev/null 2>&1) || true
    else
      (cd "$start" && wine "$windows/velmora-randomizer.exe" < "$work/answers" > /dev/null 2>&1) || true
    fi
  done
  a="$work/linux-$i/$name"
  b="$work/windows-$i/$name"
  if [[ "${scripts[$i]}" == FOLDER/* ]]; then a="$work/linux-$i" b="$work/windows-$i"; fi
  for file in GAME.PAC GAME.PAC.backup GAME.PAC.velmora; do
    for at in "$work/linux-$i/$name" "$work/windows-$i/$name"; do
      [ -e "$at/$file" ] || { [ "$file" = GAME.PAC.backup ] && [ "$i" = 1 ]; } ||
        { echo "script $i: ${at##*/}/$file is missing"; status=1; }
    done
    if [ -e "$work/linux-$i/$name/$file" ] || [ -e "$work/windows-$i/$name/$file" ]; then
      cmp -s "$work/linux-$i/$name/$file" "$work/windows-$i/$name/$file" ||
        { echo "script $i: $file differs between Linux and Windows"; status=1; }
    fi
  done
  logs_a=("$a"/VelmoraWii_*.txt) logs_b=("$b"/VelmoraWii_*.txt)
  if [ ! -e "${logs_a[0]}" ] || [ ! -e "${logs_b[0]}" ]; then
    echo "script $i: a log is missing"; status=1; continue
  fi
  if ! cmp -s "${logs_a[0]}" <(tr -d '\r' < "${logs_b[0]}"); then
    echo "script $i: the logs differ beyond their line ends"; status=1
  fi
  if ! grep -q $'\r$' "${logs_b[0]}"; then
    echo "script $i: the Windows log lacks CR LF line ends"; status=1
  fi
  echo "script $i: Linux and Windows agree (${logs_a[0]##*/})"
done
exit "$status"
