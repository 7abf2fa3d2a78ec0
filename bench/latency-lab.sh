# What the latency benchmarks share: an FTP server in a network namespace of its own, joined to
# the client's by a link that delays every packet (delaywire.py from the workplace's netdelay
# tool; DELAYWIRE=path overrides where it is looked for), and whole client processes timed in
# the client's namespace. Sourced by bench/*-latency.sh after `set -euo pipefail`, with `root`
# set to the repository; needs root.

# lab_install PACKAGE...: the packages missing, with apt-get; a vsftpd the system runs is stopped,
# as the benchmark starts its own.
lab_install() {
  local need=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
  done
  if [[ ${#need[@]} -gt 0 ]]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  fi
  if command -v systemctl >/dev/null && systemctl is-active --quiet vsftpd 2>/dev/null; then
    systemctl disable --now vsftpd || true
  fi
}

# lab_build_bench: ftp_bench in build-rel/, optimised; sets `bench` to it.
lab_build_bench() {
  (cd "$root" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target ftp_bench >/dev/null)
  bench="$root/build-rel/bench/ftp_bench"
}

# lab_work NAME: a fresh folder `work` under /tmp; it, the processes started here and the
# namespaces go when the script exits.
lab_work() {
  net=$((200 + RANDOM % 50))
  cli="lt-cli-$$"
  srv="lt-srv-$$"
  host="10.$net.0.2"
  port=2121
  work=$(mktemp -d "/tmp/lumatrove-$1-XXXXXX")
  pids=()
  trap lab_cleanup EXIT
}
lab_cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$cli" 2>/dev/null || true
  ip netns del "$srv" 2>/dev/null || true
  rm -rf "$work"
}

# lab_start ONE_WAY_MS vsftpd|pyftpdlib: the namespaces, the wire between them and the server
# on $host:$port serving $work/root anonymously, passive mode and any number of connections
# from one address allowed. Returns once the server takes connections.
lab_start() {
  local delay=$1 server_kind=$2
  local wire=${DELAYWIRE:-$root/../shared/tools/netdelay/delaywire.py}
  [[ -f "$wire" ]] || { echo "delaywire.py not found; set DELAYWIRE"; exit 2; }
  mkdir -p "$work/root" "$work/empty"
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
}

# A client that hangs fails the benchmark instead of holding it forever.
in_cli() { timeout 1800 ip netns exec "$cli" "$@"; }
# elapsed COMMAND...: prints the wall seconds; the command's output is kept in $work/out.
elapsed() {
  local start=$EPOCHREALTIME
  "$@" > "$work/out" 2>&1 || { echo "failed: $*" >&2; cat "$work/out" >&2; exit 1; }
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}
