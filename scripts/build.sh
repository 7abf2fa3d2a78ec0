#!/usr/bin/env bash
# Configures and builds one build flavour of CMakePresets.json, each in a folder of its own:
#   build.sh <preset> [cmake options...]
# The presets: default (build/), asan, tsan, fuzz, release (build-rel/), run, deb
# (build-<name>/ for the others); `cmake --list-presets` describes them.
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
