#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs every test: once
# in a normal build, the engine and model tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the session thread's and the transfer worker's tests under
# ThreadSanitizer; then runs each fuzz target for 20 seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/install-deps.sh"

# Before any build, so that a formatting slip fails in seconds.
bash "$root/scripts/check-format.sh"

bash "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

bash "$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMATROVE_SANITIZE=ON \
  -DLUMATROVE_WITH_GUI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

# The session thread and the queue run under ThreadSanitizer: the session thread's own tests
# with no suppression, the window's session and run tests with Qt's hand-offs suppressed (Qt
# is not instrumented; see scripts/tsan-suppressions.txt).
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMATROVE_TSAN=ON -DLUMATROVE_WERROR=$werror >/dev/null
cmake --build "$root/build-tsan" --target session_tests app_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -R '^SessionThread\.'
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/scripts/tsan-suppressions.txt" \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" \
  -R '^(WindowSession|QueueRun)\.'

# Every parser of server replies and stored files, fuzzed for a short fixed time each
# (scripts/fuzz.sh; any finding fails the run).
bash "$root/scripts/fuzz.sh" 20
