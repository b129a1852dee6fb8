#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan) and, for
# each target, replays the saved regression inputs and the seed corpus, then
# fuzzes for FUZZ_SECONDS (default 60) on a copy of the corpus. Any crash,
# sanitizer report or failed check makes the script exit non-zero; the input
# that caused it is left in build/fuzz/artifacts/ and belongs, once the fault
# is fixed, in fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
targets=(pattern_fuzz answers_fuzz run_fuzz)
declare -A max_len=([pattern_fuzz]=8192 [answers_fuzz]=256 [run_fuzz]=12000)

bash tools/install_deps.sh fuzz

build=build/fuzz
jobs="${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
echo "=== fuzz build ==="
CC=clang CXX=clang++ cmake -S . -B "$build" -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

inputs_in() {
  [ -d "$1" ] || return 0
  find "$1" -type f ! -name README ! -name .gitkeep | sort
}

failed=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  log="$build/$target.log"
  echo "=== $target ==="

  mapfile -t replay < <(inputs_in "fuzz/regressions/$target"; inputs_in "fuzz/corpus/$target")
  # With no file arguments libFuzzer would start fuzzing instead of replaying.
  if [ ${#replay[@]} -eq 0 ]; then
    echo "$target: no seed corpus in fuzz/corpus/$target"
    failed+=("$target")
    continue
  fi
  if ! "$binary" "${replay[@]}" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "$target: a saved input fails (see $log)"
    failed+=("$target")
    continue
  fi
  echo "replayed ${#replay[@]} saved inputs"

  work="$build/work/$target"
  artifacts="$build/artifacts/$target"
  rm -rf "$work"
  mkdir -p "$work" "$artifacts"
  cp fuzz/corpus/"$target"/* "$work"/
  if "$binary" "$work" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=30 \
       -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${executions:-?} executions in ${seconds} s, no failure"
  else
    tail -n 60 "$log"
    echo "$target: FAILED; input saved in $artifacts/"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing passed: ${targets[*]}"
