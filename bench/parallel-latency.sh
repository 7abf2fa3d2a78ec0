#!/usr/bin/env bash
# Many small files in one folder across a real round trip, with several transfer connections:
# ours against lftp at the same number of connections, and curl on one, in rounds.
#
#   bench/parallel-latency.sh [rounds, default 3] [one-way delay ms, default 10] [vsftpd|pyftpdlib]
#                             [file counts, default "200 2000"] [connection counts, default "1 2 4 8"]
#
# The server holds one flat folder per file count, flatCOUNT/, of that many files of 4 KiB of
# random bytes. It runs in a network namespace of its own, joined to the client's by a link that
# delays every packet (delaywire.py from the workplace's netdelay tool; DELAYWIRE=path overrides
# where it is looked for), so every connection sees the round trip. Each run times the whole
# process, login included:
#   ours: `ftp_bench ... queue /flatCOUNT LOCAL N`, the queue run of the window through the session
#         thread with the Simultaneous Transfers preference at N
#   lftp: `mirror --parallel=N /flatCOUNT LOCAL`
#   curl: every file's URL in one invocation, on the one connection it reuses (once per count,
#         not per N)
# Within a round the order of the clients is reversed every other round. Every download must
# equal the server's folder. The floor is what N connections cannot beat when each file costs
# three round trips (PASV, RETR and its data connection, the transfer's end): files x 3 x RTT / N.
# Needs root (network namespaces). Installs the server, lftp and curl with apt-get when they are
# missing, builds ftp_bench in build-rel/. Nothing of this runs in CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
delay=${2:-10}
server_kind=${3:-vsftpd}
counts=${4:-"200 2000"}
connections=${5:-"1 2 4 8"}
[[ "$server_kind" == vsftpd || "$server_kind" == pyftpdlib ]] || { echo "server: vsftpd or pyftpdlib"; exit 2; }
for n in $connections; do
  [[ "$n" =~ ^[0-9]+$ ]] && ((n >= 1 && n <= 10)) || { echo "connection counts: 1 to 10"; exit 2; }
done
for c in $counts; do
  [[ "$c" =~ ^[0-9]+$ ]] && ((c >= 1)) || { echo "file counts: whole numbers"; exit 2; }
done
[[ $(id -u) -eq 0 ]] || { echo "needs root for the network namespaces"; exit 2; }
. "$root/bench/latency-lab.sh"
server_pkg=vsftpd
[[ "$server_kind" == pyftpdlib ]] && server_pkg=python3-pyftpdlib
lab_install "$server_pkg" lftp curl iproute2
lab_build_bench
lab_work parallel

for count in $counts; do
  mkdir -p "$work/root/flat$count"
  for ((n = 1; n <= count; n++)); do
    head -c 4096 /dev/urandom > "$(printf '%s/root/flat%d/f%05d.bin' "$work" "$count" "$n")"
  done
done
chmod -R a+rX "$work/root"

lab_start "$delay" "$server_kind"

# curl's list: one URL a line, each saved under its own name.
for count in $counts; do
  for file in "$work/root/flat$count"/*; do
    printf 'url = "ftp://%s:%d/flat%d/%s"\n' "$host" "$port" "$count" "$(basename "$file")"
  done > "$work/curl-$count.conf"
done

same_folder() { diff -r "$work/root/flat$1" "$2" > /dev/null || { echo "folder differs: $2" >&2; exit 1; }; }

# client count connections: downloads flatCOUNT into $work/client and checks it
get_ours() { in_cli "$bench" "$host" "$port" anonymous "" passive queue "/flat$1" "$work/ours" "$2"; }
get_lftp() {
  in_cli lftp -u anonymous, -p "$port" \
    -e "set ftp:passive-mode yes; mirror --parallel=$2 /flat$1 $work/lftp; quit" "$host"
}
get_curl() {
  in_cli curl --silent --show-error --fail --ftp-pasv --user anonymous: \
    --output-dir "$work/curl" --remote-name-all --config "$work/curl-$1.conf"
}
# ours receives the folder itself; lftp's mirror and curl put its contents straight in.
received() { if [[ "$1" == ours ]]; then echo "$work/ours/flat$2"; else echo "$work/$1"; fi; }

raw="$work/raw" # round files connections client seconds
inner="$work/inner" # round files connections walk-seconds run-seconds, as ours measured them
: > "$raw"
: > "$inner"
run() { # round client count connections
  rm -rf "${work:?}/$2"; mkdir -p "$work/$2"
  local seconds
  seconds=$(elapsed "get_$2" "$3" "$4")
  echo "$1 $3 $4 $2 $seconds" >> "$raw"
  same_folder "$3" "$(received "$2" "$3")"
  if [[ "$2" == ours ]]; then
    sed -n 's/^walk .* in \([0-9.]*\) s, queue .* in \([0-9.]*\) s$/\1 \2/p' "$work/out" |
      awk -v r="$1" -v c="$3" -v n="$4" '{ print r, c, n, $1, $2 }' >> "$inner"
  fi
}
for ((r = 1; r <= rounds; r++)); do
  for count in $counts; do
    if ((r % 2)); then
      run "$r" curl "$count" 1
      for n in $connections; do run "$r" ours "$count" "$n"; run "$r" lftp "$count" "$n"; done
    else
      for n in $connections; do run "$r" lftp "$count" "$n"; run "$r" ours "$count" "$n"; done
      run "$r" curl "$count" 1
    fi
  done
done

printf '%s, %d ms round trip on every connection, flat folders of 4 KiB files, %d rounds\n' \
  "$server_kind" "$((2 * delay))" "$rounds"
awk -v counts="$counts" -v conns="$connections" -v rtt="$((2 * delay))" '
  FILENAME == ARGV[1] { t[$2, $3, $4, $1] = $5; n = ($1 > n ? $1 : n); next }
  { walk[$2, $3, $1] = $4; runs[$2, $3, $1] = $5 }
  function median(a, k,   i, j, x) {
    for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  function row(files, conn, client, extra,   r, lo, hi) {
    for (r = 1; r <= n; r++) v[r] = t[files, conn, client, r]
    lo = hi = v[1]; for (r = 1; r <= n; r++) { lo = v[r] < lo ? v[r] : lo; hi = v[r] > hi ? v[r] : hi }
    printf "%-6s %-3s %-5s %7.2f (%.2f-%.2f)%s\n", files, conn, client, median(v, n), lo, hi, extra
    return median(v, n)
  }
  END {
    split(counts, cs, " "); split(conns, ns, " ")
    printf "%-6s %-3s %-5s %s   %s\n", "files", "N", "client", "seconds median (min-max)",
      "ours/lftp paired median; floor s; ours/floor; ours inside: walk s, run s"
    for (c = 1; c in cs; c++) {
      files = cs[c]
      for (k = 1; k in ns; k++) {
        conn = ns[k]
        floor = files * 3 * rtt / 1000 / conn
        for (r = 1; r <= n; r++) v[r] = t[files, conn, "ours", r] / t[files, conn, "lftp", r]
        ratio = median(v, n)
        for (r = 1; r <= n; r++) v[r] = t[files, conn, "ours", r]
        ours = median(v, n)
        for (r = 1; r <= n; r++) v[r] = walk[files, conn, r]
        w = median(v, n)
        for (r = 1; r <= n; r++) v[r] = runs[files, conn, r]
        u = median(v, n)
        row(files, conn, "ours", sprintf("   %.2f; %.2f; %.2f; %.2f, %.2f", ratio, floor, ours / floor, w, u))
        row(files, conn, "lftp", "")
      }
      row(files, 1, "curl", sprintf("   floor %.2f", files * 3 * rtt / 1000))
    }
  }' "$raw" "$inner"
