#!/usr/bin/env bash
# The run command's install step: a portable copy in a folder with an awkward name, its menu
# entry (valid, starting that copy in its folder) and its icons in the user's data folder; a
# second install keeps the user's extension list.
#   portable_install_test.sh SOURCE_DIR PROGRAM
set -euo pipefail
src=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$work/home"
unset XDG_DATA_HOME
copy="$work/my apps/it's \"Lumatrove\" \$HOME 100%"
bash "$src/scripts/install-portable.sh" "$program" "$copy"

cmp -s "$program" "$copy/lumatrove" || fail "program not copied"
[[ -x "$copy/lumatrove" && -d "$copy/sites" && -f "$copy/TarniFTP.html" ]] || fail "copy incomplete"
cmp -s "$src/data/TarniFTPEXT.sav" "$copy/TarniFTPEXT.sav" || fail "no default extension list"

entry="$HOME/.local/share/applications/lumatrove.desktop"
desktop-file-validate "$entry" || fail "menu entry does not validate"
# Exec, unescaped as a desktop reads it: the string value's escapes, then the quoting.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == \"*\" ]] || fail "Exec not quoted: $exec_line"
value=${exec_line//\\\\/\\}
value=${value:1:-1}
value=$(printf '%s' "$value" | sed -e 's/\\\(["`$\\]\)/\1/g' -e 's/%%/%/g')
[[ "$value" == "$copy/lumatrove" ]] || fail "Exec names '$value'"
grep -qxF "Path=$copy" "$entry" || fail "Path is not the copy's folder"
grep -qx "Icon=lumatrove" "$entry" || fail "no icon name"

for size in 16 32 48 64 128 256; do
  png="$HOME/.local/share/icons/hicolor/${size}x${size}/apps/lumatrove.png"
  [[ -f "$png" ]] || fail "no ${size} icon"
  # The width and height in the PNG header.
  read -r width height < <(od -An -j16 -N8 --endian=big -tu4 "$png")
  [[ "$width" == "$size" && "$height" == "$size" ]] || fail "$png is ${width}x${height}"
done
[[ -f "$HOME/.local/share/icons/hicolor/scalable/apps/lumatrove.svg" ]] || fail "no scalable icon"

printf 'pas\r\n' > "$copy/TarniFTPEXT.sav"
bash "$src/scripts/install-portable.sh" "$program" "$copy"
[[ "$(cat "$copy/TarniFTPEXT.sav")" == $'pas\r' ]] || fail "the user's extension list was replaced"
echo "portable install ok"
