#!/usr/bin/env bash
# A folder of many small files across a real round trip: ours against lftp, in paired rounds.
#
#   bench/folder-latency.sh [rounds, default 5] [one-way delay ms, default 10] [vsftpd|pyftpdlib]
#
# The server holds tree/: 1,000 files of 4 KiB in 50 subfolders of 20 files. It runs in a
# network namespace of its own, joined to the client's by a link that delays every packet, so
# every connection sees the round trip, data connections included (delaywire.py from the
# workplace's netdelay tool; DELAYWIRE=path overrides where it is looked for). Each round times
# whole processes, login included, alternating which client goes first:
#   walk:     ours `ftp_bench ... walk /tree`,          lftp `find /tree`
#   download: ours `ftp_bench ... mirror /tree LOCAL`,  lftp `mirror /tree LOCAL` (one connection)
# and checks that both downloads equal the server's tree. vsftpd has no machine listings (ours
# walks by name listings and pipelined folder probes); pyftpdlib has them.
# Needs root (network namespaces). Installs vsftpd, lftp and pyftpdlib with apt-get when they
# are missing, builds ftp_bench in build-rel/. Nothing of this runs in CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
delay=${2:-10}
server_kind=${3:-vsftpd}
[[ "$server_kind" == vsftpd || "$server_kind" == pyftpdlib ]] || { echo "server: vsftpd or pyftpdlib"; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "needs root for the network namespaces"; exit 2; }
. "$root/bench/latency-lab.sh"
lab_install vsftpd lftp python3-pyftpdlib iproute2
lab_build_bench
lab_work folders

mkdir -p "$work/root/tree"
for ((f = 1; f <= 50; f++)); do
  folder=$(printf '%s/root/tree/folder %02d' "$work" "$f")
  mkdir -p "$folder"
  for ((n = 1; n <= 20; n++)); do
    head -c 4096 /dev/urandom > "$(printf '%s/file %02d.bin' "$folder" "$n")"
  done
done
chmod -R a+rX "$work/root"

lab_start "$delay" "$server_kind"

same_tree() { diff -r "$work/root/tree" "$1" > /dev/null || { echo "tree differs: $1" >&2; exit 1; }; }

walk_ours() { in_cli "$bench" "$host" "$port" anonymous "" passive walk /tree; }
walk_lftp() { in_cli lftp -u anonymous, -p "$port" -e "set ftp:passive-mode yes; find /tree; quit" "$host"; }
down_ours() { in_cli "$bench" "$host" "$port" anonymous "" passive mirror /tree "$work/ours"; }
down_lftp() {
  in_cli lftp -u anonymous, -p "$port" \
    -e "set ftp:passive-mode yes; mirror --parallel=1 /tree $work/lftp; quit" "$host"
}

raw="$work/raw" # round task client seconds
: > "$raw"
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then order="ours lftp"; else order="lftp ours"; fi
  for client in $order; do
    echo "$r walk $client $(elapsed "walk_$client")" >> "$raw"
  done
  for client in $order; do
    rm -rf "$work/$client"; mkdir -p "$work/$client"
    echo "$r download $client $(elapsed "down_$client")" >> "$raw"
    # lftp's mirror puts the folder's contents straight into the target; ours too.
    same_tree "$work/$client"
  done
done

printf '%s, %d ms round trip on every connection, 1,000 files of 4 KiB in 50 folders, %d paired rounds\n' \
  "$server_kind" "$((2 * delay))" "$rounds"
awk '
  { t[$2, $3, $1] = $4; tasks[$2] = 1; n = ($1 > n ? $1 : n) }
  function median(a, k,   i, j, x) {
    for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END {
    printf "%-9s %-5s %s\n", "task", "client", "seconds median (min-max)"
    split("walk download", order, " ")
    for (o = 1; o <= 2; o++) {
      task = order[o]
      for (c = 1; c <= 2; c++) {
        client = c == 1 ? "ours" : "lftp"
        for (r = 1; r <= n; r++) v[r] = t[task, client, r]
        lo = hi = v[1]; for (r = 1; r <= n; r++) { lo = v[r] < lo ? v[r] : lo; hi = v[r] > hi ? v[r] : hi }
        printf "%-9s %-5s %.2f (%.2f-%.2f)\n", task, client, median(v, n), lo, hi
      }
      for (r = 1; r <= n; r++) v[r] = t[task, "ours", r] / t[task, "lftp", r]
      printf "%-9s ours/lftp time, paired median %.2f\n", task, median(v, n)
    }
  }' "$raw"
