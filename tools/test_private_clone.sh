#!/usr/bin/env bash
# Builds a clone of the committed HEAD in a folder that only its owner may
# enter, as a checkout in root's home is, and runs the fault tests there. Run
# as root, some of them start the tool as user nobody, who cannot enter the
# build tree: they must still run, not be skipped, and pass.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 700 "$dir"

echo "=== fault tests in a private clone ==="
git clone --quiet "$PWD" "$dir/clone"
build="$dir/clone/build"
cmake -S "$dir/clone" -B "$build" -DVELMORA_SANITIZE=OFF >/dev/null
cmake --build "$build" -j 2 --target velmora-randomizer velmora-tests
if ! ctest --test-dir "$build" -R '^FaultsTest\.' --no-tests=error --output-on-failure | tee "$dir/ctest.out"; then
  echo "error: fault tests failed in a private clone" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ] && grep -q 'Skipped' "$dir/ctest.out"; then
  echo "error: fault tests were skipped in a private clone, although they ran as root" >&2
  exit 1
fi
