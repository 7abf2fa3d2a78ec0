#!/usr/bin/env bash
# Installs what is missing, builds Lumatrove, installs a portable copy and starts it.
# The portable folder (default ~/.local/opt/lumatrove, or the first argument) keeps the
# settings file, the extension list and the site profiles across rebuilds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
home=${1:-$HOME/.local/opt/lumatrove}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" build-run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF

mkdir -p "$home/sites"
install -m 755 "$root/build-run/src/app/lumatrove" "$home/lumatrove"
install -m 644 "$root/data/TarniFTP.html" "$home/TarniFTP.html"
# A user's own extension list is never replaced.
[[ -e "$home/TarniFTPEXT.sav" ]] || install -m 644 "$root/data/TarniFTPEXT.sav" "$home/"

# The queue file and the default session log live in the working folder: keep them here too.
cd "$home"
exec ./lumatrove
