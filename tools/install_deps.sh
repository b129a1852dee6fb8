#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build the
# tool ("build") or to build and run its tests as well ("test").
set -euo pipefail

packages=(g++ cmake make)
case "${1:-build}" in
  test) packages+=(libgtest-dev libpcre2-dev python3) ;;
  bench) packages+=(python3 time) ;;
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
