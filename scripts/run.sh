#!/usr/bin/env bash
# Installs what is missing, builds Lumatrove, installs a portable copy, adds it to the desktop's
# application menu and starts it.
# The portable folder (default ~/.local/opt/lumatrove, or the first argument) keeps the
# settings file, the extension list and the site profiles across rebuilds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
home=${1:-$HOME/.local/opt/lumatrove}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" run
bash "$root/scripts/install-portable.sh" "$root/build-run/src/app/lumatrove" "$home"

# The queue file and the default session log live in the working folder: keep them here too.
cd "$home"
exec ./lumatrove
