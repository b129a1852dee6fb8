#!/usr/bin/env bash
# Cross-builds the tool and its tests for 64-bit Windows with MinGW-w64 in
# build/win and runs every test there under Wine. Installs, from Debian's
# packages, whatever this machine lacks for that.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++-mingw-w64-x86-64-posix wine64 wine googletest)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

build=build/win
echo "=== windows build (run under Wine) ==="
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null

# The tests run in a Wine prefix of the build's own (the toolchain file points
# the test runs at it); it is set up once, before the build runs the test
# binary to list its tests.
export WINEDEBUG=-all
export WINEPREFIX="$PWD/$build/wineprefix"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  WINEARCH=win64 wineboot -i
  wineserver -w
fi

cmake --build "$build" -j 2
status=0
ctest --test-dir "$build" -j 2 --output-on-failure || status=$?
wineserver -w  # let Wine's server finish before the script ends
exit "$status"
