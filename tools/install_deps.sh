#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build the
# tool ("build"), to build and run its tests ("test"), to run the benchmark
# ("bench"), the fuzzers ("fuzz"), the Windows build and its tests under Wine
# ("windows"), the Windows package ("mingw"), the WebAssembly build for
# Node.js and the web page ("web", with npm for the page's zip library), or
# the page's tests ("page": Debian's Chromium and npm, and puppeteer-core,
# fflate and axe-core from npm at the versions tests/web/package-lock.json
# pins; the report's accessibility check uses axe-core too). Several
# kinds may be named at once. With VELMORA_DEPS_INSTALLED=1 it does nothing:
# tools/test.sh installs every kind it needs once, up front, and sets it for
# the scripts it runs.
set -euo pipefail
[ "${VELMORA_DEPS_INSTALLED:-}" = 1 ] && exit 0
[ $# -gt 0 ] || set -- build

packages=(g++ cmake make libcli11-dev libtomlplusplus-dev libfmt-dev libfast-float-dev libxxhash-dev)
for kind in "$@"; do
  case "$kind" in
  test) packages+=(libgtest-dev libpcre2-dev python3 strace chromium python3-jsonschema poppler-utils) ;;
  bench) packages+=(python3 time eatmydata strace) ;;
  fuzz) packages+=(clang libclang-rt-14-dev libpcre2-dev) ;;
  windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest) ;;
  mingw) packages+=(g++-mingw-w64-x86-64-posix) ;;
  web) packages+=(emscripten nodejs) ;;
  page) packages+=(nodejs chromium) ;;
  esac
done
# Debian's npm, unless the Node.js installed already carries an npm of its
# own (as Node.js packages from outside Debian do, which conflict with it).
# The web build needs npm too: the page packs a patch with fflate from npm.
case " $* " in *" page "* | *" web "*) command -v npm >/dev/null || packages+=(npm) ;; esac

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
install_page_modules() {
  case " $* " in *" page "*) ;; *) return 0 ;; esac
  [ -d "$(dirname "$0")/../tests/web/node_modules/puppeteer-core" ] &&
    [ -d "$(dirname "$0")/../tests/web/node_modules/fflate" ] &&
    [ -d "$(dirname "$0")/../tests/web/node_modules/axe-core" ] && return 0
  echo "Installing puppeteer-core from npm into tests/web/node_modules"
  (cd "$(dirname "$0")/../tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
}

if [ ${#missing[@]} -eq 0 ]; then
  install_page_modules "$@"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
install_page_modules "$@"
