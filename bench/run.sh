#!/usr/bin/env bash
# Benchmark: a full run (every area, every flag, log on, no backup) on
# synthetic archives of 256 MiB and 2 GiB, the same run with a backup against
# `cp`, and a plain read of the archive as the I/O floor; then the Node.js
# build beside the native tool on sparse archives of 256 MiB and 4 GiB; then
# the web page's memory in headless Chromium (bench/page_memory.cjs). Prints
# the tables and writes them to bench/results.md.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh bench
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 2)" \
  --target velmora-randomizer velmora-make-archive >/dev/null

# The Node.js build, timed beside the native tool.
bash tools/build_web.sh >/dev/null

python3 bench/bench.py "$@"

# The web page: the same archives in headless Chromium.
bash tools/install_deps.sh page
{
  printf '\n## The web page\n\n'
  printf 'Chromium %s, headless; a wild run, timed from the click to the result shown; the peak\n' \
    "$(chromium --version 2>/dev/null | awk '{print $2}')"
  printf 'resident memory of the page'"'"'s renderer process, which runs the worker and the WebAssembly.\n'
  printf 'Command: `bash bench/run.sh` (`node bench/page_memory.cjs` for this part alone).\n\n'
  VELMORA_PAGE="$PWD/build/web/velmora-randomizer.html" VELMORA_TOOL="$PWD/build/release/velmora-randomizer" \
    VELMORA_MAKER="$PWD/build/release/velmora-make-archive" node bench/page_memory.cjs
} | tee -a bench/results.md
