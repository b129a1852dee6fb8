#!/usr/bin/env bash
# Runs the fault tests on a copy of the plain build (build/plain) in a folder
# that only its owner may enter, as a checkout in root's home is. Run as root,
# some of them start the tool as user nobody, who cannot enter that folder:
# they must still run, not be skipped, and pass.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 700 "$dir"

echo "=== fault tests in a private folder ==="
cmake -S . -B build/plain >/dev/null
cmake --build build/plain -j "${VELMORA_JOBS:-2}" --target velmora-randomizer velmora-tests
mkdir "$dir/build"
cp build/plain/velmora-randomizer build/plain/tests/velmora-tests "$dir/build/"
if ! (cd "$dir" && VELMORA_TOOL="$dir/build/velmora-randomizer" \
        "$dir/build/velmora-tests" --gtest_filter='FaultsTest.*' | tee "$dir/tests.out"); then
  echo "error: fault tests failed in a private folder" >&2
  exit 1
fi
if ! grep -q '^\[  PASSED  \] [1-9]' "$dir/tests.out"; then
  echo "error: no fault test ran in a private folder" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$dir/tests.out"; then
  echo "error: fault tests were skipped in a private folder, although they ran as root" >&2
  exit 1
fi
