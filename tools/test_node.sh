#!/usr/bin/env bash
# Builds the tool for Node.js and the web page (tools/build_web.sh) and runs
# on the Node.js build every test that starts the tool: the plain build's test
# binary, its "node.*" tests; and the page's tests in headless Chromium
# ("page.*"). Then compares the Node.js build's results with the Linux
# build's on the same answers. Installs, from Debian's packages and npm,
# whatever this machine lacks for that.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh test
bash tools/install_deps.sh page
bash tools/build_web.sh

echo "=== tests on the Node.js build and the web page ==="
cmake -S . -B build/plain -DVELMORA_TEST_NODE_BUILD="$PWD/build/web/velmora-randomizer.cjs" \
  -DVELMORA_TEST_PAGE="$PWD/build/web/velmora-randomizer.html" >/dev/null
cmake --build build/plain -j "${VELMORA_JOBS:-2}" --target velmora-tests velmora-randomizer velmora-make-archive
status=0
ctest --test-dir build/plain -j "${VELMORA_JOBS:-2}" -L 'node|page' --output-on-failure || status=$?

echo "=== Linux and Node.js results compared ==="
bash tools/compare_platforms.sh build/plain build/web || status=1
exit "$status"
