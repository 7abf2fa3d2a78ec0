#!/usr/bin/env bash
# Times the remote list's refill through the real window (offscreen) against a local pyftpdlib
# server, with the control connection delayed by a relay, before (pipelining off) and after
# (pipelining on):
#
#   bench/refill-latency.sh [ROUNDS, default 3] [ENTRIES...] -- [ROUND_TRIPS_MS...]
#   bench/refill-latency.sh 3 1000 10000 -- 0 20 100
#
# A refill with pipelining off is 2 x entries round trips, so the slow cells (over 60 s by
# that estimate) are run once. Prints one line per cell: median, fastest and slowest round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
shift || true
entries=()
while [[ $# -gt 0 && "$1" != "--" ]]; do entries+=("$1"); shift; done
[[ $# -gt 0 ]] && shift
trips=("$@")
[[ ${#entries[@]} -eq 0 ]] && entries=(1000 10000)
[[ ${#trips[@]} -eq 0 ]] && trips=(0 20 100)

cmake --build "$root/build" --target gui_bench >/dev/null
bench="$root/build/bench/gui_bench"

printf '%-8s %-6s %-9s %-8s %s\n' entries rtt_ms pipelined rounds "median s (min-max)"
for n in "${entries[@]}"; do
  for rtt in "${trips[@]}"; do
    for pipeline in 0 1; do
      r=$rounds
      if [[ $pipeline == 0 && $((2 * n * rtt / 1000)) -gt 60 ]]; then r=1; fi
      times=$("$bench" "$n" "$rtt" "$pipeline" "$r" | sed -n 's/.*: \([0-9.]*\) s$/\1/p' | sort -n)
      median=$(echo "$times" | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
      printf '%-8s %-6s %-9s %-8s %s (%s-%s)\n' "$n" "$rtt" "$pipeline" "$r" "$median" \
        "$(echo "$times" | head -1)" "$(echo "$times" | tail -1)"
    done
  done
done
