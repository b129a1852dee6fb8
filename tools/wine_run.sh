#!/bin/sh
# Runs a Windows program of the build under Wine, for CTest and for the test
# discovery of the Windows build:
#   wine_run.sh WINE PREFIX PROGRAM [ARGUMENT...]
#
# Under load Wine now and then fails to start a program at all: it ends at
# once with a failure status, having printed nothing. Every test binary prints
# before it can fail, so a run that failed in silence never started; it is
# tried again, at most three times in all, and says so on stderr. A program
# that printed anything is never run again: its status stands.
wine=$1
prefix=$2
shift 2
out=$(mktemp) || exit 1
err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
try=1
while :; do
  WINEDEBUG=-all WINEPREFIX="$prefix" "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$try" -ge 3 ]; then
    break
  fi
  echo "wine_run.sh: $1 ended with status $status before printing anything (try $try); starting it again" >&2
  try=$((try + 1))
done
cat "$out"
cat "$err" >&2
exit "$status"
