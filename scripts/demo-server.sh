#!/usr/bin/env bash
# Starts a small FTP server on this computer to try Lumatrove on, over a folder of sample files
# with a writable folder "upload"; prints what to type into the connection bar; Ctrl+C stops it.
#   demo-server.sh [--port N] [--folder FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
# Debian's interpreter, which has the pyftpdlib package, whatever python3 is first on PATH.
exec /usr/bin/python3 "$here/demo_server.py" "$@"
