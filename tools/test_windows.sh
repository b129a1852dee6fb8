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

cmake --build "$build" -j "${VELMORA_JOBS:-2}"
status=0
ctest --test-dir "$build" -j "${VELMORA_JOBS:-2}" --output-on-failure || status=$?

# The .exe carries its icon (resource type 3) and version information
# (type 16) with the product's name and version, as Explorer shows them.
echo "=== version information and icon ==="
resources=$(x86_64-w64-mingw32-objdump -p "$build/velmora-randomizer.exe" | sed -n '/Resource Directory section/,$p')
for type in 0x000003 0x00000e 0x000010; do
  grep -q "Entry: ID: $type" <<<"$resources" || { echo "resource type $type missing from the .exe"; status=1; }
done
python3 - "$build/velmora-randomizer.exe" "$(sed -n 's/^project(velmora-randomizer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" <<'PY' || status=1
import sys
exe, version = open(sys.argv[1], "rb").read(), sys.argv[2]
for key, value in (("ProductName", "Velmora Wii Randomizer"), ("ProductVersion", version), ("FileVersion", version)):
    if (key + "\0").encode("utf-16-le") not in exe or value.encode("utf-16-le") not in exe:
        sys.exit(f"the .exe lacks its {key} ({value})")
print(f"version information: Velmora Wii Randomizer {version}")
PY

# The same answers on Linux and Windows: the same archive, the same log.
echo "=== Linux and Windows results compared ==="
cmake -S . -B build/plain >/dev/null
cmake --build build/plain -j "${VELMORA_JOBS:-2}" --target velmora-randomizer velmora-make-archive >/dev/null
bash tools/compare_platforms.sh build/plain "$build" || status=1

wineserver -w  # let Wine's server finish before the script ends
exit "$status"
