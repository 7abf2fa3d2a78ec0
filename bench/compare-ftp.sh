#!/usr/bin/env bash
# Runs our FTP benchmark, curl and lftp against the same local vsftpd on the same file, in
# paired rounds, and prints each client's median and spread and the ratios round by round.
#
#   bench/compare-ftp.sh [MiB, default 1024] [rounds, default 7] [plain|tls, default plain]
#
# With tls, vsftpd requires explicit FTP over TLS on the login and every data connection (its
# default session reuse check on): ours with --tls explicit, curl with --ssl-reqd, lftp with
# ftp:ssl-force; each trusts the certificate made for the run.
# Installs vsftpd, curl, lftp and GNU time with apt-get when they are missing. Builds the
# benchmark in build-rel/. Nothing of this runs in CI. FTP_BENCH_RAW=FILE keeps every
# transfer's figures in FILE. "server busy %" is the server's CPU time over the transfer's
# time: near 100 the server, not the client, sets the speed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mib=${1:-1024}
rounds=${2:-7}
mode=${3:-plain}
[[ "$mode" == plain || "$mode" == tls ]] || { echo "mode: plain or tls"; exit 2; }
port=${FTP_BENCH_PORT:-22121}

need=()
for pkg in vsftpd curl lftp time; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [[ ${#need[@]} -gt 0 ]]; then
  sudo=(); [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${need[@]}"
fi
# The package's own service is of no use here; ours runs on a high port.
if command -v systemctl >/dev/null && systemctl is-active --quiet vsftpd 2>/dev/null; then
  systemctl disable --now vsftpd || true
fi

(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target ftp_bench >/dev/null)
bench="$root/build-rel/bench/ftp_bench"

work=$(mktemp -d /tmp/lumatrove-bench-XXXXXX)
server=""
cleanup() { [[ -n "$server" ]] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# Anonymous vsftpd: the root must not be writable by the ftp user; uploads go to pub/.
mkdir -p "$work/root/pub" "$work/empty" "$work/client"
chown ftp "$work/root/pub" 2>/dev/null || chmod 777 "$work/root/pub"
cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_world_readable_only=NO
anon_root=$work/root
no_anon_password=YES
secure_chroot_dir=$work/empty
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=40000
pasv_max_port=40100
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
CONF
ours_tls=(); curl_tls=(); lftp_tls=""
if [[ "$mode" == tls ]]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -keyout "$work/server.key" -out "$work/server.crt" -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 2>/dev/null
  cat >> "$work/vsftpd.conf" <<CONF
ssl_enable=YES
ssl_ciphers=HIGH
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
rsa_cert_file=$work/server.crt
rsa_private_key_file=$work/server.key
CONF
  fingerprint=$(openssl x509 -in "$work/server.crt" -noout -fingerprint -sha256 | cut -d= -f2)
  ours_tls=(--tls explicit --trust "$fingerprint")
  curl_tls=(--ssl-reqd --cacert "$work/server.crt")
  lftp_tls="set ftp:ssl-force yes; set ftp:ssl-protect-data yes; set ssl:ca-file $work/server.crt; "
fi
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/root/pub/big.bin"
cp "$work/root/pub/big.bin" "$work/client/up.bin"
/usr/sbin/vsftpd "$work/vsftpd.conf" &
server=$!
for ((i = 0; i < 100; i++)); do
  kill -0 "$server" 2>/dev/null || { echo "vsftpd did not start"; exit 1; }
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
url="ftp://127.0.0.1:$port/pub"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Every timed transfer starts from the same state, whichever client runs it:
# - both sources are in the page cache (the byte-for-byte check after each transfer reads
#   them again);
# - the previous transfer's 1 GiB destination is deleted just before, and nothing is left
#   dirty (sync), so no write-back of an earlier file runs during the transfer and the new
#   file's page cache comes from memory that was in use a moment ago. On a virtual machine
#   that hands free memory back to its host, pages that stayed free for a few seconds cost
#   up to three times as much system time to fill as pages freed just before; which of the
#   two a transfer got used to depend on how long the previous check took.
prepare() {
  rm -f "$work/client/down.bin" "$work/root/pub/up.bin"
  sync
}
cat "$work/root/pub/big.bin" "$work/client/up.bin" > /dev/null

raw="$work/raw" # round client direction seconds cpu-seconds peak-KiB server-cpu-seconds
: > "$raw"
# The server's CPU for one transfer: vsftpd serves each session in processes of its own, and
# their time joins the listener's children's time once they are reaped.
server_ticks() {
  while [[ -n "$(cat "/proc/$server/task/$server/children" 2>/dev/null)" ]]; do sleep 0.05; done
  awk '{print $16 + $17}' "/proc/$server/stat"
}
run() { # round client direction command...
  local round=$1 name=$2 dir=$3; shift 3
  prepare
  local before; before=$(server_ticks)
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1
  local served=$(( $(server_ticks) - before ))
  awk -v r="$round" -v n="$name" -v d="$dir" -v s="$served" -v hz="$(getconf CLK_TCK)" \
    '{print r, n, d, $1, $2 + $3, $4, s / hz}' "$work/time" >> "$raw"
}

down() { # round client
  local d="$work/client/down.bin"
  case $2 in
    ours) run "$1" ours down "$bench" "${ours_tls[@]}" 127.0.0.1 "$port" anonymous "" passive download pub/big.bin "$d" ;;
    curl) run "$1" curl down curl -s "${curl_tls[@]}" -o "$d" "$url/big.bin" ;;
    lftp) run "$1" lftp down lftp -u anonymous, -p "$port" -e "${lftp_tls}set ftp:passive-mode yes; get pub/big.bin -o $d; quit" 127.0.0.1 ;;
  esac
  cmp -s "$d" "$work/root/pub/big.bin" || echo "$2: the downloaded file differs!"
}
up() { # round client
  local s="$work/client/up.bin"
  case $2 in
    ours) run "$1" ours up "$bench" "${ours_tls[@]}" 127.0.0.1 "$port" anonymous "" passive upload "$s" pub/up.bin ;;
    curl) run "$1" curl up curl -s "${curl_tls[@]}" -T "$s" "$url/up.bin" ;;
    lftp) run "$1" lftp up lftp -u anonymous, -p "$port" -e "${lftp_tls}set ftp:passive-mode yes; put $s -o pub/up.bin; quit" 127.0.0.1 ;;
  esac
  cmp -s "$s" "$work/root/pub/up.bin" || echo "$2: the uploaded file differs!"
}

# Paired rounds: each round runs all three clients back to back in each direction, so all
# three see the same load, and starts with another client, so no client always follows the
# same one. Ratios are taken within a round, then summarised over the rounds.
clients=(ours curl lftp)
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < 3; k++)); do down "$r" "${clients[(r + k) % 3]}"; done
  for ((k = 0; k < 3; k++)); do up "$r" "${clients[(r + k) % 3]}"; done
done
[[ -n "${FTP_BENCH_RAW:-}" ]] && cp "$raw" "$FTP_BENCH_RAW"

printf '\n%d MiB, %s, vsftpd %s on loopback, passive, %d paired rounds, load average %s before, %s after\n' \
  "$mib" "$([[ $mode == tls ]] && echo "explicit TLS" || echo "plain FTP")" "$(/usr/sbin/vsftpd -v 0>&1 | awk '{print $3}')" "$rounds" "$load_before" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
awk -v bytes="$((mib * 1024 * 1024))" '
  function summary(list,   n, v, i, j, t) {   # "median (min-max)" of a space-separated list
    n = split(list, v, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j] + 0 < v[j - 1] + 0; j--) {
      t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    lo = v[1]; hi = v[n]
  }
  {
    rate = bytes / 1e6 / $4; cpu = $5 / (bytes / 1073741824)
    key = $2 " " $3
    rates[key] = rates[key] " " rate; cpus[key] = cpus[key] " " cpu; peaks[key] = peaks[key] " " $6
    busy[key] = busy[key] " " 100 * $7 / $4
    sec[$1, $2, $3] = $4; c[$1, $2, $3] = $5; seen[$1] = 1
  }
  END {
    printf "%-5s %-5s %24s %26s %9s %14s\n", "dir", "client", "MB/s median (min-max)", \
      "CPU s/GiB median (min-max)", "peak MiB", "server busy %"
    split("down up", dirs, " "); split("ours curl lftp", names, " ")
    for (d = 1; d <= 2; d++) for (k = 1; k <= 3; k++) {
      key = names[k] " " dirs[d]
      summary(rates[key]); r = sprintf("%.0f (%.0f-%.0f)", m, lo, hi)
      summary(cpus[key]); u = sprintf("%.2f (%.2f-%.2f)", m, lo, hi)
      summary(busy[key]); v = m
      summary(peaks[key]); printf "%-5s %-5s %24s %26s %9.1f %14.0f\n", dirs[d], names[k], r, u, m / 1024, v
    }
    print "\nRound by round, median (min-max); speed > 1 and CPU < 1 favour ours:"
    for (d = 1; d <= 2; d++) for (k = 2; k <= 3; k++) {
      speed = ""; cpu = ""; ahead = 0; rounds = 0
      for (r in seen) {
        s = sec[r, names[k], dirs[d]] / sec[r, "ours", dirs[d]]
        speed = speed " " s; cpu = cpu " " c[r, "ours", dirs[d]] / c[r, names[k], dirs[d]]
        rounds++; if (s >= 1) ahead++
      }
      summary(speed); s = sprintf("%.2f (%.2f-%.2f)", m, lo, hi)
      summary(cpu)
      printf "%-5s ours/%s: speed %s, ahead in %d of %d rounds; CPU per GiB %.2f (%.2f-%.2f)\n", \
        dirs[d], names[k], s, ahead, rounds, m, lo, hi
    }
  }' "$raw"
