#!/usr/bin/env bash
# Runs a command while bench/at-listener.py listens on the accessibility bus, as a screen reader
# would. Run inside a desktop with the bus: session.sh bash with-at-listener.sh COMMAND [ARGS...]
set -u
coproc listener { exec /usr/bin/python3 "$(dirname "$0")/at-listener.py"; }
pid=$listener_PID
out=${listener[0]}
read -r _ <&"$out" || { echo "the listener did not start" >&2; exit 1; }
"$@"
rc=$?
kill "$pid"
cat <&"$out"
wait "$pid" 2>/dev/null
exit $rc
