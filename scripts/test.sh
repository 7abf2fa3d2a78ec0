#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs every test: once
# in a normal build, the engine and model tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the session thread's and the transfer worker's tests under
# ThreadSanitizer; then runs each fuzz target for 20 seconds. Each build is a preset of
# CMakePresets.json (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
cd "$root"

bash scripts/install-deps.sh

# Before any build, so that a formatting slip fails in seconds.
bash scripts/check-format.sh

bash scripts/build.sh default
ctest --preset default -j "$jobs"

bash scripts/build.sh asan
ctest --preset asan -j "$jobs"

# The session thread and the queue run under ThreadSanitizer: the session thread's and the
# queue model's own tests with no suppression, the window's session and run tests with Qt's hand-offs suppressed (Qt
# is not instrumented; see scripts/tsan-suppressions.txt).
bash scripts/build.sh tsan
ctest --preset tsan-session -j "$jobs"
ctest --preset tsan-window -j "$jobs"

# Every parser of server replies and stored files, fuzzed for a short fixed time each
# (scripts/fuzz.sh; any finding fails the run).
bash scripts/fuzz.sh 20
