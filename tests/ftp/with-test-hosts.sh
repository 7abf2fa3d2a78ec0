#!/usr/bin/env bash
# Runs a test program where two host names of the tests resolve as a real network's names do:
# "lumatrove-v6only" to ::1 alone, "lumatrove-both" to 127.0.0.1 and ::1. The names live in a
# hosts file seen only by this program (a mount namespace of its own), so the machine's own
# /etc/hosts is never touched. Where that cannot be done (not root, no unshare), the program
# runs as it is and its tests of those names skip themselves.
set -euo pipefail
if [[ $(id -u) -ne 0 ]] || ! command -v unshare >/dev/null; then
  exec "$@"
fi
hosts=$(mktemp)
trap 'rm -f "$hosts"' EXIT
{
  cat /etc/hosts
  echo "::1 lumatrove-v6only"
  echo "127.0.0.1 lumatrove-both"
  echo "::1 lumatrove-both"
} >"$hosts"
LUMATROVE_TEST_HOSTS=1 unshare --mount --propagation private \
  sh -c 'mount --bind "$0" /etc/hosts && exec "$@"' "$hosts" "$@"
