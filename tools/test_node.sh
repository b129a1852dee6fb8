#!/usr/bin/env bash
# Builds the tool for Node.js and the web page (tools/build_web.sh) and runs
# on the Node.js build every test that starts the tool: the plain build's test
# binary, its "node.*" tests; and the page's tests in headless Chromium
# ("page.*"). Then compares the Node.js build's results with the Linux
# build's on the same answers. VELMORA_WEB_BUILD and VELMORA_NATIVE_BUILD
# name other build folders than build/web and build/plain. Installs, from
# Debian's packages and npm, whatever this machine lacks for that.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh test
bash tools/install_deps.sh page
bash tools/build_web.sh

web="${VELMORA_WEB_BUILD:-build/web}"
native="${VELMORA_NATIVE_BUILD:-build/plain}"
echo "=== tests on the Node.js build and the web page ==="
cmake -S . -B "$native" -DVELMORA_TEST_NODE_BUILD="$(realpath "$web")/velmora-randomizer.cjs" \
  -DVELMORA_TEST_PAGE="$(realpath "$web")/velmora-randomizer.html" >/dev/null
cmake --build "$native" -j "${VELMORA_JOBS:-2}" --target velmora-tests velmora-randomizer velmora-make-archive
status=0
ctest --test-dir "$native" -j "${VELMORA_JOBS:-2}" -L 'node|page' --output-on-failure || status=$?

echo "=== Linux and Node.js results compared ==="
bash tools/compare_platforms.sh "$native" "$web" || status=1
exit "$status"
