#!/usr/bin/env bash
# Runs a command on a virtual desktop of its own (Xvfb) with a D-Bus session and the
# accessibility bus, and with the toolkit's accessibility bridge on as a screen reader turns it
# on: what the offscreen platform cannot show. Usage: on-accessible-desktop.sh COMMAND [ARGS...]
set -u
# Xvfb picks a free display and writes its number once it accepts connections. Without
# -noreset it starts over when its first client (the accessibility bus launcher) leaves, and a
# program connecting at that moment is refused.
ready=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 600); do
  [[ -s "$ready" ]] && break
  kill -0 $xvfb 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
display=$(tr -dc 0-9 <"$ready")
[[ -n "$display" ]] || { echo "Xvfb did not start within 30 s" >&2; exit 1; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset WAYLAND_DISPLAY
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  "$@"
  rc=$?
  kill $launcher 2>/dev/null
  exit $rc
' desktop "$@"
