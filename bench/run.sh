#!/usr/bin/env bash
# The benchmark, not a test (tools/test.sh does not run it): builds the tool
# (Release), its Node.js build and the web page, then bench/bench.py measures
# them side by side with what they are held to and writes bench/results.md.
# BENCH_BUILD and VELMORA_WEB_BUILD name other build folders than
# build/release and build/web; arguments go to bench.py (a part's name
# measures that part alone and writes nothing).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh bench page
export BENCH_BUILD="${BENCH_BUILD:-build/release}"
cmake -S . -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$BENCH_BUILD" -j "${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}" \
  --target velmora-randomizer velmora-make-archive >/dev/null
bash tools/build_web.sh >/dev/null

python3 bench/bench.py "$@"
