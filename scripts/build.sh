#!/usr/bin/env bash
# Configures and builds one of the build flavours of CMakePresets.json, in its own folder:
#   build.sh <preset> [cmake options...]
# (default: build/, asan, tsan, fuzz, release: build-rel/, run, deb; `cmake --list-presets`).
# On CI (CI=true) compiler warnings are errors; options given here come last and win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=$1
shift
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cd "$root"
cmake --preset "$preset" -DLUMATROVE_WERROR=$werror "$@" >/dev/null
cmake --build --preset "$preset"
