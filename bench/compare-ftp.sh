#!/usr/bin/env bash
# Runs our FTP benchmark, curl and lftp against the same local vsftpd (pyftpdlib when vsftpd
# cannot run), on the same file, several rounds alternating, and prints medians and ratios.
#
#   bench/compare-ftp.sh [MiB, default 1024] [rounds, default 5]
#
# Installs vsftpd, curl, lftp and GNU time with apt-get when they are missing. Builds the
# benchmark in build-rel/. Nothing of this runs in CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mib=${1:-1024}
rounds=${2:-5}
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

cmake -S "$root" -B "$root/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DLUMATROVE_WITH_GUI=OFF >/dev/null
cmake --build "$root/build-rel" --target ftp_bench >/dev/null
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
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/root/pub/big.bin"
cp "$work/root/pub/big.bin" "$work/client/up.bin"
/usr/sbin/vsftpd "$work/vsftpd.conf" &
server=$!
sleep 1
kill -0 "$server" 2>/dev/null || { echo "vsftpd did not start"; exit 1; }
url="ftp://127.0.0.1:$port/pub"

# "seconds cpu-seconds peak-KiB" of one command.
measure() { /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1; \
  awk '{print $1, $2 + $3, $4}' "$work/time"; }

declare -A seconds cpu peak
run() { # name direction command...
  local name=$1 dir=$2; shift 2
  read -r s c m < <(measure "$@")
  seconds[$name.$dir]+="$s "; cpu[$name.$dir]+="$c "; peak[$name.$dir]+="$m "
}

down() { # client
  rm -f "$work/client/down.bin"
  case $1 in
    ours) run ours down "$bench" 127.0.0.1 "$port" anonymous "" passive download pub/big.bin "$work/client/down.bin" ;;
    curl) run curl down curl -s -o "$work/client/down.bin" "$url/big.bin" ;;
    lftp) run lftp down lftp -u anonymous, -p "$port" -e "set ftp:passive-mode yes; get pub/big.bin -o $work/client/down.bin; quit" 127.0.0.1 ;;
  esac
  cmp -s "$work/client/down.bin" "$work/root/pub/big.bin" || echo "$1: the downloaded file differs!"
}
up() { # client
  rm -f "$work/root/pub/up.bin"
  case $1 in
    ours) run ours up "$bench" 127.0.0.1 "$port" anonymous "" passive upload "$work/client/up.bin" pub/up.bin ;;
    curl) run curl up curl -s -T "$work/client/up.bin" "$url/up.bin" ;;
    lftp) run lftp up lftp -u anonymous, -p "$port" -e "set ftp:passive-mode yes; put $work/client/up.bin -o pub/up.bin; quit" 127.0.0.1 ;;
  esac
  cmp -s "$work/client/up.bin" "$work/root/pub/up.bin" || echo "$1: the uploaded file differs!"
}

# Each round starts with another client, so whatever the page cache does after a big file
# is written or compared falls on every client alike.
clients=(ours curl lftp)
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < 3; k++)); do down "${clients[(r + k) % 3]}"; done
  for ((k = 0; k < 3; k++)); do up "${clients[(r + k) % 3]}"; done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
bytes=$((mib * 1024 * 1024))
printf '\n%d MiB, vsftpd %s on loopback, passive, median of %d rounds\n' "$mib" \
  "$(/usr/sbin/vsftpd -v 0>&1 | awk '{print $3}')" "$rounds"
printf '%-6s %-5s %10s %12s %10s\n' client dir "MB/s" "CPU s/GiB" "peak MiB"
for dir in down up; do
  for name in ours curl lftp; do
    s=$(echo "${seconds[$name.$dir]}" | median)
    c=$(echo "${cpu[$name.$dir]}" | median)
    m=$(echo "${peak[$name.$dir]}" | median)
    awk -v n="$name" -v d="$dir" -v s="$s" -v c="$c" -v m="$m" -v b="$bytes" -v mib="$mib" \
      'BEGIN {printf "%-6s %-5s %10.0f %12.3f %10.1f\n", n, d, b / 1e6 / s, c / (mib / 1024), m / 1024}'
    eval "rate_${name}_${dir}=$(awk -v s="$s" -v b="$bytes" 'BEGIN {print b / 1e6 / s}')"
  done
done
awk -v o="$rate_ours_down" -v c="$rate_curl_down" -v l="$rate_lftp_down" \
  'BEGIN {printf "download: ours/curl %.2f, ours/lftp %.2f\n", o / c, o / l}'
awk -v o="$rate_ours_up" -v c="$rate_curl_up" -v l="$rate_lftp_up" \
  'BEGIN {printf "upload:   ours/curl %.2f, ours/lftp %.2f\n", o / c, o / l}'
