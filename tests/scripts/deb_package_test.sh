#!/usr/bin/env bash
# The Debian package, built from this build folder and tried without installing it: its files,
# its declared dependencies, its menu entry, and a first start of the unpacked program from a
# read-only folder, which keeps its files in the user's configuration folder.
#   deb_package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/lumatrove_*.deb)
deb=${debs[0]}
[[ -f "$deb" ]] || fail "no package"

dpkg-deb -c "$deb" > "$work/contents"
for file in ./usr/lib/lumatrove/lumatrove ./usr/lib/lumatrove/TarniFTP.html \
  ./usr/lib/lumatrove/TarniFTPEXT.sav ./usr/share/applications/lumatrove.desktop \
  ./usr/share/icons/hicolor/scalable/apps/lumatrove.svg \
  ./usr/share/icons/hicolor/48x48/apps/lumatrove.png \
  ./usr/share/icons/hicolor/256x256/apps/lumatrove.png; do
  grep -q " $file\$" "$work/contents" || fail "$file is not in the package"
done
grep -q " ./usr/bin/lumatrove -> ../lib/lumatrove/lumatrove\$" "$work/contents" ||
  fail "no /usr/bin/lumatrove"

dpkg-deb -I "$deb" > "$work/info"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
# The package names, without their versions.
names=" $(sed -e 's/([^)]*)//g' -e 's/[,|]/ /g' <<<"$depends" | tr -s ' ') "
for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libc6 libstdc++6; do
  [[ "$names" == *" $package "* ]] || fail "$package is not declared: $depends"
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/lumatrove.desktop" || fail "menu entry"
# As installed: the program's folder is not the user's to write. The program decides by the
# folder's permission bits, so this holds when the test runs as root too.
chmod -R a-w "$work/root/usr"
before=$(ls -lR "$work/root")

# Starts the unpacked program offscreen in a working folder of its own, waits until `file`
# appears, then ends it.
first_start() {
  local file=$1
  shift
  mkdir -p "$work/run"
  (cd "$work/run" && exec env "$@" QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/lumatrove" \
    >"$work/program.log" 2>&1) &
  pid=$!
  for _ in $(seq 600); do
    [[ -f "$file" ]] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/program.log"; fail "the program ended"; }
    sleep 0.1
  done
  [[ -f "$file" ]] || fail "$file did not appear"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

mkdir -p "$work/home"
first_start "$work/config/lumatrove/TarniFTPEXT.sav" HOME="$work/home" \
  XDG_CONFIG_HOME="$work/config"
cmp -s "$src/data/TarniFTPEXT.sav" "$work/config/lumatrove/TarniFTPEXT.sav" ||
  fail "not the default extension list"
[[ -d "$work/config/lumatrove/sites" ]] || fail "no sites folder"
[[ "$(stat -c %a "$work/config/lumatrove")" == 700 ]] || fail "settings folder open to others"
[[ -z "$(ls -A "$work/home")" ]] || fail "wrote into HOME although XDG_CONFIG_HOME is set"
[[ "$before" == "$(ls -lR "$work/root")" ]] || fail "wrote beside the program"

# Without XDG_CONFIG_HOME: ~/.config/lumatrove.
first_start "$work/home/.config/lumatrove/TarniFTPEXT.sav" -u XDG_CONFIG_HOME HOME="$work/home"
[[ "$before" == "$(ls -lR "$work/root")" ]] || fail "wrote beside the program"
echo "package ok: $(basename "$deb"), Depends: $depends"
