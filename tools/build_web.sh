#!/usr/bin/env bash
# Builds the tool with Debian's Emscripten: for Node.js,
# build/web/velmora-randomizer.cjs, one file with the WebAssembly inside it,
# which runs as `node velmora-randomizer.cjs [ARGUMENTS]`; and the web page,
# build/web/velmora-randomizer.html, one file with the page, its worker and
# the WebAssembly inside it. VELMORA_WEB_BUILD names another build folder.
# Installs, from Debian's packages, whatever this machine lacks for that.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh web
# The page packs a patch with fflate, from npm at the version tests/web pins.
if [ ! -f tests/web/node_modules/fflate/umd/index.js ]; then
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi

# Emscripten's optimizer is a Node.js script that needs acorn, which Debian
# installs in /usr/share/nodejs: only Debian's own node looks there unasked.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

echo "=== Node.js build and web page (WebAssembly) ==="
build="${VELMORA_WEB_BUILD:-build/web}"
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "${VELMORA_JOBS:-2}" --target velmora-randomizer velmora-page-html
