#!/usr/bin/env bash
# Retakes data/screenshot.png, the README's picture: the program connected to the demo server,
# on a virtual desktop (Xvfb with openbox), grabbed with ImageMagick's import.
# The server sends at 200 KB/s, so that the picture shows a run going.
#   screenshot.sh [PROGRAM]    (default: the run command's build, built first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" "$root/scripts/debian-packages" "$root/scripts/screenshot-packages"
program=${1:-}
if [[ -z "$program" ]]; then
  bash "$root/scripts/build.sh" run
  program="$root/build-run/src/app/lumatrove"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/scripts/demo-server.sh" --port 0 --folder "$work/demo" --rate 200 >"$work/demo.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 300); do grep -q '^Press Ctrl+C' "$work/demo.out" && break; sleep 0.1; done
port=$(sed -n 's/^  Port: *//p' "$work/demo.out")
[[ -n "$port" ]] || { echo "the demo server did not start" >&2; exit 1; }

# A portable copy of its own, its connection bar filled in as a user would type it.
mkdir -p "$work/program/sites"
cp "$program" "$root/data/TarniFTP.html" "$root/data/TarniFTPEXT.sav" \
  "$work/program/"
# The window at its default size unless MAXIMISED=1 is set.
printf '[Setup]\r\nFTP Server=127.0.0.1\r\nPort=%s\r\nUser=demo\r\nPassword=demo\r\nMaximized=%s\r\n[Proxies]\r\nPassive Connection=1\r\n' \
  "$port" "${MAXIMISED:-0}" >"$work/program/TarniFTP.ini"

mkdir -p "$work/home/Documents" "$work/home/Pictures" "$work/home/Downloads"
printf 'Things to send.\n' >"$work/home/Documents/report.txt"
head -c 300000 /dev/urandom >"$work/home/Pictures/holiday.jpg"
printf 'name,size\n' >"$work/home/notes.csv"

display=99
while [[ -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1000x720x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
out=${OUT:-$root/data/screenshot.png}
dbus-run-session -- bash -c '
  set -e
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & bus=$!
  openbox --startup "touch $1/wm-ready" >/dev/null 2>&1 & wm=$!
  for _ in $(seq 100); do [[ -e "$1/wm-ready" ]] && break; sleep 0.1; done
  # A home of its own, so that the local side shows tidy sample files.
  (cd "$1/program" && HOME="$1/home" exec ./lumatrove) >/dev/null 2>&1 & program=$!
  trap "kill $program $wm $bus 2>/dev/null" EXIT
  # The window with its frame (screenshot.py prints where it lies).
  crop=$(/usr/bin/python3 "$2/scripts/screenshot.py" lumatrove)
  import -window root -crop "$crop" +repage -strip +dither -colors 64 -define png:compression-level=9 "$3"
' screenshot "$work" "$root" "$out"
echo "Wrote $out ($(stat -c %s "$out") bytes)"
