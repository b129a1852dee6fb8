#!/usr/bin/env bash
# Benchmark: a full run (every area, every flag, log on, no backup) on
# synthetic archives of 256 MiB and 2 GiB, the same run with a backup against
# `cp`, and a plain read of the archive as the I/O floor; then the Node.js
# build beside the native tool on sparse archives of 256 MiB and 4 GiB.
# Prints the tables and writes them to bench/results.md.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh bench
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 2)" \
  --target velmora-randomizer velmora-make-archive >/dev/null

# The Node.js build, timed beside the native tool.
bash tools/build_web.sh >/dev/null

exec python3 bench/bench.py "$@"
