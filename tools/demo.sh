#!/usr/bin/env bash
# Builds the tool, makes a synthetic demo archive in demo/ and starts the tool
# there. Nothing in demo/ comes from the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh build
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 2)" \
  --target velmora-randomizer velmora-make-archive

mkdir -p demo
[ -f demo/GAME.PAC ] || build/release/velmora-make-archive demo/GAME.PAC --seed 1
cd demo
exec ../build/release/velmora-randomizer
