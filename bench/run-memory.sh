#!/bin/bash
# Peak memory of a check of a mailbox of 1,000,000 messages with short
# identifiers, POP3 (8-byte UIDL identifiers) and IMAP (UIDs 1 to
# 1,000,000 on one SEARCH line), served by bench/listing-server.py. Each
# row is the peak resident size of a pelk-pop3-bench or pelk-imap-bench
# process (/usr/bin/time) that runs the first check only ("first") or the
# first and RUNS later ones ("later": each compares with the list before
# it, which it holds as well), less that of the same run against a mailbox
# of 10 messages (the process without a listing). Goal: at most 64 MB
# above it, first and later.
#
#   bench/run-memory.sh [BUILD-DIR]      (as root: the servers use ports 110 and 143)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/pelk-memory-bench-build}
big=1000000
runs=3
pop3_big=127.0.7.5 pop3_small=127.0.7.6 imap_big=127.0.7.7 imap_small=127.0.7.8

die() { echo "run-memory.sh: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || die "run as root (the servers listen on ports 110 and 143)"
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (Debian package time)"

echo "== Building the benchmarks (release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELK_BUILD_BENCH=ON \
  -DPELK_BUILD_TESTS=OFF -DPELK_SANITIZE= >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
ninja -C "$build" -j4 pelk-pop3-bench pelk-imap-bench >/dev/null

dir=$(mktemp -d /tmp/pelk-memory-bench-XXXXXX)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

# serve ADDRESS COUNT [imap]
serve() {
  local log=$dir/server-$1.log
  python3 "$root/bench/listing-server.py" "$1" "$2" 8 "${@:3}" >"$log" &
  servers+=($!)
  for ((i = 0; i < 300; i++)); do grep -q ready "$log" 2>/dev/null && return; sleep 0.1; done
  die "the listing server on $1 did not start"
}
serve $pop3_big $big
serve $pop3_small 10
serve $imap_big $big imap
serve $imap_small 10 imap

# peak BENCH HOST RUNS: "peak-KB"
peak() {
  local out
  out=$(/usr/bin/time -f 'peak %M' "$build/bench/$1" "$2" test secret "$3" 2>&1) || die "$1 $2 failed: $out"
  echo "$out" | sed -n 's/^peak //p'
}

printf '%-6s %-6s %12s %12s %14s\n' "" check "1,000,000 MB" "10 MB" "above idle MB"
for row in "POP3:pelk-pop3-bench:$pop3_big:$pop3_small" "IMAP:pelk-imap-bench:$imap_big:$imap_small"; do
  IFS=: read -r name bench host small <<<"$row"
  for check in first later; do
    n=0
    [[ $check == first ]] || n=$runs
    big_kb=$(peak "$bench" "$host" $n)
    small_kb=$(peak "$bench" "$small" $n)
    awk -v p="$name" -v c="$check" -v b="$big_kb" -v s="$small_kb" \
      'BEGIN {printf "%-6s %-6s %12.1f %12.1f %14.1f\n", p, c, b / 1024, s / 1024, (b - s) / 1024}'
  done
done
echo "(peak resident size of the whole process; later: the first check and $runs more)"
