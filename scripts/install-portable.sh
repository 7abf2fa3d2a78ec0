#!/usr/bin/env bash
# Installs a portable copy of a built program into a folder of its own and adds it to the
# desktop's application menu with its icon (in the user's data folder, no root needed).
#   install-portable.sh PROGRAM FOLDER
# The folder keeps the settings file, the extension list and the site profiles across updates:
# only the program and its help page are replaced.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$1
home=$2
mkdir -p "$home/sites"
home=$(cd "$home" && pwd)
install -m 755 "$program" "$home/lumatrove"
install -m 644 "$root/data/TarniFTP.html" "$home/TarniFTP.html"
# A user's own extension list is never replaced.
[[ -e "$home/TarniFTPEXT.sav" ]] || install -m 644 "$root/data/TarniFTPEXT.sav" "$home/"

data=${XDG_DATA_HOME:-$HOME/.local/share}
for size in 16 32 48 64 128 256; do
  install -D -m 644 "$root/data/icons/lumatrove-$size.png" \
    "$data/icons/hicolor/${size}x${size}/apps/lumatrove.png"
done
install -D -m 644 "$root/data/icons/lumatrove.svg" "$data/icons/hicolor/scalable/apps/lumatrove.svg"

# The menu entry starts this copy in its own folder, where run.sh starts it too (the queue file
# and the default session log live in the working folder).
if [[ "$home" == *$'\n'* ]]; then
  echo "No menu entry: the folder name holds a line break." >&2
  exit 0
fi
# Exec takes the path quoted, with " ` $ \ escaped and % doubled; every value then has its
# backslashes escaped once more.
quoted=${home//\\/\\\\}
quoted=${quoted//\"/\\\"}
quoted=${quoted//\`/\\\`}
quoted=${quoted//\$/\\\$}
quoted="\"$quoted/lumatrove\""
quoted=${quoted//\\/\\\\}
quoted=${quoted//%/%%}
folder=${home//\\/\\\\}
mkdir -p "$data/applications"
while IFS= read -r line; do
  if [[ "$line" == Exec=* ]]; then
    printf 'Exec=%s\nPath=%s\n' "$quoted" "$folder"
  else
    printf '%s\n' "$line"
  fi
done < "$root/data/lumatrove.desktop" > "$data/applications/lumatrove.desktop.new"
mv "$data/applications/lumatrove.desktop.new" "$data/applications/lumatrove.desktop"
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$data/applications" || true
fi
