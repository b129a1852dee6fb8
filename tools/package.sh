#!/usr/bin/env bash
# Builds release archives of the tool and its README with CPack:
#   build/pkg/linux/velmora-randomizer-<version>-Linux.tar.gz
#   build/pkg/windows/velmora-randomizer-<version>-win64.zip (cross-built with MinGW-w64)
#   build/pkg/node/velmora-randomizer-<version>-node.zip (the Node.js build, tools/build_web.sh)
# each with the web page (velmora-randomizer.html), and checks that the README
# in each starts with the player's guide and that the page is there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_deps.sh mingw

# The web page first: every package carries it.
echo "=== Node.js package and the web page ==="
bash tools/build_web.sh >/dev/null
(cd build/web && cpack -B ../pkg/node)

for platform in linux windows; do
  build="build/pkg/$platform"
  toolchain=()
  [ "$platform" = windows ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
  echo "=== $platform package ==="
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF "${toolchain[@]}" \
    -DVELMORA_PACKAGE_PAGE="$PWD/build/web/velmora-randomizer.html" >/dev/null
  cmake --build "$build" -j "${VELMORA_JOBS:-2}" --target velmora-randomizer
  (cd "$build" && cpack)
done

# A player opens the README first: its first section must be the guide, not
# the developers' build commands at the top of the repository's README.
python3 - build/pkg/linux/*.tar.gz build/pkg/windows/*.zip build/pkg/node/*.zip <<'PY'
import sys, tarfile, zipfile
for package in sys.argv[1:]:
    if package.endswith(".zip"):
        with zipfile.ZipFile(package) as archive:
            text = archive.read(next(n for n in archive.namelist() if n.endswith("/README.md"))).decode()
    else:
        with tarfile.open(package) as archive:
            member = next(m for m in archive.getmembers() if m.name.endswith("/README.md"))
            text = archive.extractfile(member).read().decode()
    if package.endswith(".zip"):
        with zipfile.ZipFile(package) as archive:
            names = archive.namelist()
    else:
        with tarfile.open(package) as archive:
            names = archive.getnames()
    if not any(name.endswith("/velmora-randomizer.html") for name in names):
        sys.exit("FAIL: %s does not carry the web page" % package)
    sections = [line for line in text.splitlines() if line.startswith("## ")]
    if not sections or sections[:2] != ["## Play it", "## Playing the randomized game"] or "bash tools/" in text.split("\n## ")[0]:
        sys.exit("FAIL: the README in %s does not start with the player's guide (first section %r, "
                 "or build commands above it)" % (package, sections[:1]))
    print("%s: its README starts with the player's guide; the web page is in it" % package)
PY
