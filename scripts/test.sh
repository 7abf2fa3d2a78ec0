#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a normal build,
# and the engine and model tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
# then runs each fuzz target for 20 seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/install-deps.sh"

bash "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

bash "$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMATROVE_SANITIZE=ON \
  -DLUMATROVE_WITH_GUI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

# Every parser of server replies and stored files, fuzzed for a short fixed time each
# (scripts/fuzz.sh; any finding fails the run).
bash "$root/scripts/fuzz.sh" 20
