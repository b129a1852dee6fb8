#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build the
# tool ("build"), to build and run its tests ("test"), to run the benchmark
# ("bench"), the fuzzers ("fuzz"), the Windows build and its tests under Wine
# ("windows"), the Windows package ("mingw") or the WebAssembly build for
# Node.js ("web").
set -euo pipefail

packages=(g++ cmake make libcli11-dev libtomlplusplus-dev libfmt-dev libfast-float-dev)
case "${1:-build}" in
  test) packages+=(libgtest-dev libpcre2-dev python3 strace chromium python3-jsonschema poppler-utils) ;;
  bench) packages+=(python3 time eatmydata strace) ;;
  fuzz) packages+=(clang libclang-rt-14-dev libpcre2-dev) ;;
  windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest) ;;
  mingw) packages+=(g++-mingw-w64-x86-64-posix) ;;
  web) packages+=(emscripten nodejs) ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
