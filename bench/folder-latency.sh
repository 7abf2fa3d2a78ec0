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
wire=${DELAYWIRE:-$root/../shared/tools/netdelay/delaywire.py}
[[ -f "$wire" ]] || { echo "delaywire.py not found; set DELAYWIRE"; exit 2; }

need=()
for pkg in vsftpd lftp python3-pyftpdlib iproute2; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [[ ${#need[@]} -gt 0 ]]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
if command -v systemctl >/dev/null && systemctl is-active --quiet vsftpd 2>/dev/null; then
  systemctl disable --now vsftpd || true
fi
(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target ftp_bench >/dev/null)
bench="$root/build-rel/bench/ftp_bench"

net=$((200 + RANDOM % 50))
cli="lt-cli-$$"
srv="lt-srv-$$"
host="10.$net.0.2"
port=2121
work=$(mktemp -d /tmp/lumatrove-folders-XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$cli" 2>/dev/null || true
  ip netns del "$srv" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/root/tree" "$work/empty"
for ((f = 1; f <= 50; f++)); do
  folder=$(printf '%s/root/tree/folder %02d' "$work" "$f")
  mkdir -p "$folder"
  for ((n = 1; n <= 20; n++)); do
    head -c 4096 /dev/urandom > "$(printf '%s/file %02d.bin' "$folder" "$n")"
  done
done
chmod -R a+rX "$work/root"

ip netns add "$cli"
ip netns add "$srv"
ip netns exec "$cli" ip link set lo up
ip netns exec "$srv" ip link set lo up
python3 "$wire" "$cli" "$srv" "$delay" "$net" > "$work/wire.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "delaywire up" "$work/wire.out" && break; sleep 0.1; done
grep -q "delaywire up" "$work/wire.out" || { cat "$work/wire.out"; exit 1; }

if [[ "$server_kind" == vsftpd ]]; then
  cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_address=$host
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
anon_root=$work/root
no_anon_password=YES
secure_chroot_dir=$work/empty
pasv_enable=YES
pasv_address=$host
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
max_per_ip=0
max_clients=0
CONF
  ip netns exec "$srv" /usr/sbin/vsftpd "$work/vsftpd.conf" &
else
  ip netns exec "$srv" /usr/bin/python3 -m pyftpdlib -i "$host" -p "$port" -d "$work/root" \
    > "$work/pyftpdlib.log" 2>&1 &
fi
pids+=($!)
for _ in $(seq 100); do
  ip netns exec "$cli" bash -c "exec 3<>/dev/tcp/$host/$port" 2>/dev/null && break
  sleep 0.1
done

in_cli() { ip netns exec "$cli" "$@"; }
elapsed() { # command...: prints the wall seconds
  local start=$EPOCHREALTIME
  "$@" > "$work/out" 2>&1 || { echo "failed: $*" >&2; cat "$work/out" >&2; exit 1; }
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}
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
