#!/usr/bin/env bash
# Cross-builds the tool and its tests for 64-bit Windows with MinGW-w64 in
# build/win and runs every test there under Wine, then compares the Windows
# build's results with the Linux build's. Installs, from Debian's
# packages, whatever this machine lacks for that.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh windows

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

# The same answers on Linux and Windows: the same archive, the same log.
echo "=== Linux and Windows results compared ==="
cmake -S . -B build/linux -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/linux -j 2 --target velmora-randomizer velmora-make-archive >/dev/null
bash tools/compare_platforms.sh build/linux "$build" || status=1

wineserver -w  # let Wine's server finish before the script ends
exit "$status"
