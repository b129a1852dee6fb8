#!/usr/bin/env bash
# Builds the tool and its tests twice, plainly and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test in both builds; then runs
# the fault tests in a folder that only its owner may enter, the fuzzers
# (clang, sanitizers on), the whole suite built for Windows under Wine, the
# tests that start the tool on its Node.js build, and makes the release
# packages.
set -euo pipefail
cd "$(dirname "$0")/.."

# Everything every stage needs, installed once; the scripts below skip their
# own install and build with the same job count (VELMORA_JOBS).
bash tools/install_deps.sh test fuzz windows mingw web page
export VELMORA_DEPS_INSTALLED=1

jobs="${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
export VELMORA_JOBS="$jobs"
for variant in plain sanitize; do
  build="build/$variant"
  sanitize=OFF
  [ "$variant" = sanitize ] && sanitize=ON
  echo "=== $variant build ==="
  cmake -S . -B "$build" -DVELMORA_SANITIZE="$sanitize" >/dev/null
  cmake --build "$build" -j "$jobs"
  # The tests on the Node.js build (label node) and of the web page (label
  # page) run in tools/test_node.sh.
  ctest --test-dir "$build" -j "$jobs" -LE 'node|page' --output-on-failure
done

bash tools/test_private_folder.sh

# The fuzzers need clang and run in their own sanitizer build.
bash tools/fuzz.sh

bash tools/test_windows.sh

# The same tool compiled to WebAssembly, under Node.js.
bash tools/test_node.sh

# The release packages must build on both platforms.
bash tools/package.sh
