#!/usr/bin/env bash
# Builds release archives of the tool and its README with CPack:
#   build/pkg/linux/velmora-randomizer-<version>-Linux.tar.gz
#   build/pkg/windows/velmora-randomizer-<version>-win64.zip (cross-built with MinGW-w64)
#   build/pkg/node/velmora-randomizer-<version>-node.zip (the Node.js build, tools/build_web.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh mingw

for platform in linux windows; do
  build="build/pkg/$platform"
  toolchain=()
  [ "$platform" = windows ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
  echo "=== $platform package ==="
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF "${toolchain[@]}" >/dev/null
  cmake --build "$build" -j 2 --target velmora-randomizer
  (cd "$build" && cpack)
done

echo "=== Node.js package ==="
bash tools/build_web.sh >/dev/null
(cd build/web && cpack -B ../pkg/node)
