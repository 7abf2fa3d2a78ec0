#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for the given number of seconds (default 20), starting from the seed inputs
# in fuzz/corpus/<target>/. Inputs that reach new code are kept in build-fuzz/corpus/<target>/
# for the next run. Fails on the first finding; the input that caused it is left in
# build-fuzz/findings/. Usage: fuzz.sh [seconds] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true

# The fuzz build is built with clang, which warns about other things than the gcc builds that
# CI holds to no warnings; its warnings do not fail it.
bash "$root/scripts/build.sh" fuzz -DLUMATROVE_WERROR=OFF

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for seeds in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$seeds")")
  done
fi

mkdir -p "$root/build-fuzz/findings"
for target in "${targets[@]}"; do
  corpus="$root/build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz_$target: $seconds s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$root/build-fuzz/fuzz/fuzz_$target" "$corpus" "$root/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$root/build-fuzz/findings/$target-" 2>"$root/build-fuzz/$target.log" || {
    tail -n 60 "$root/build-fuzz/$target.log"
    echo "fuzz_$target found a fault; the input is in build-fuzz/findings/" >&2
    exit 1
  }
done
