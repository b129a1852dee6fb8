#!/usr/bin/env bash
# Makes the sample report of the README from the demo archive: a dry run with
# every area on, seed "sample", then a screenshot of the page's top in
# headless Chromium. Writes docs/sample-report.html and docs/sample-report.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh build
command -v chromium >/dev/null || bash tools/install_deps.sh test
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/release -j 2 --target velmora-randomizer velmora-make-archive >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/velmora-make-archive "$work/GAME.PAC" --seed 1 >/dev/null
# Every area on, 1.0 and 0.5 throughout, prices from 2; see the README.
settings=v1-_wAAAQQFBAUEBQABBAUEBQQFAAEEBQQFBAUEBQABBAUEBAU
(cd "$work" && "$OLDPWD/build/release/velmora-randomizer" GAME.PAC --settings-string "$settings" \
   --seed sample --dry-run --no-log --report report.html >/dev/null)
cp "$work/report.html" docs/sample-report.html
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --hide-scrollbars --window-size=1200,1400 \
  --screenshot="$PWD/docs/sample-report.png" "file://$work/report.html" 2>/dev/null
echo "docs/sample-report.html and docs/sample-report.png written"
