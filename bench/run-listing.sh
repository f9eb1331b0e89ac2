#!/bin/bash
# The cost of reading a big listing: peak memory and time of Pelk's check,
# now and at an older revision (by default the last one that kept a BString
# per identifier and trusted STAT), against
#
# 1. Dovecot with a mailbox of 50,000 messages,
# 2. a scripted server whose UIDL listing is just under the 64 MB bound
#    (600,000 identifiers of 100 bytes).
#
# Each row runs pelk-pop3-bench for a first check and RUNS timed later ones
# (each compares with the list before it, as every check after the first
# does) under /usr/bin/time; the peak is the whole process's resident size,
# which then holds the list of the check before as well. "first" is the
# peak of a process that runs only the first check (no list before it). A
# 10-message mailbox gives the size of the process without a listing.
#
#   [RUNS=N] bench/run-listing.sh [OLD-REVISION]      (as root)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
old=${1:-261fda6}
build=/tmp/pelk-listing-bench-new
oldtree=/tmp/pelk-listing-bench-old
dovecot_addr=127.0.7.1
script_addr=127.0.7.2

need_dovecot python3
need_free $script_addr 110
build_bench "$build" pelk-pop3-bench
rm -rf "$oldtree" && mkdir -p "$oldtree/src"
git -C "$root" archive "$old" | tar -x -C "$oldtree/src"
build_tree "$oldtree/src" "$oldtree/build" pelk-pop3-bench

start_dovecot $dovecot_addr 110 </dev/null
"$fixture" user "$dir" big pw
"$fixture" add "$dir" big 50000
"$fixture" user "$dir" small pw
"$fixture" add "$dir" small 10
start_peer "$dir/server.log" python3 "$root/bench/listing-server.py" "$script_addr" 600000 100
for ((i = 0; i < 200; i++)); do grep -q ready "$dir/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$dir/server.log" || die "the listing server did not start"

# run BINARY HOST USER RUNS: "median-ms peak-KB"
run() {
  local out
  out=$(/usr/bin/time -f 'peak %M' "$1" "$2" "$3" pw "$4" 2>&1) || die "$1 $2 $3 failed: $out"
  echo "$(echo "$out" | head -1 | cut -d' ' -f1) $(echo "$out" | sed -n 's/^peak //p')"
}

# Warm Dovecot's index of the big mailbox.
run "$build/bench/pelk-pop3-bench" $dovecot_addr big 1 >/dev/null

listing_bytes() { python3 - "$@" <<'PY'
import poplib, sys
box = poplib.POP3(sys.argv[1], 110); box.user(sys.argv[2]); box.pass_("pw")
print(sum(len(line) + 2 for line in box.uidl()[1]) + 3)
PY
}

printf '%-26s %10s %9s %9s %11s %11s %9s %9s\n' listing bytes "ms now" "ms old" "MB now" "MB old" "first MB" "now/old"
for row in "Dovecot, 10 messages:$dovecot_addr:small:${RUNS:-11}" \
    "Dovecot, 50,000 messages:$dovecot_addr:big:${RUNS:-11}" \
    "scripted, 600,000 x 100 B:$script_addr:x:${RUNS:-3}"; do
  IFS=: read -r name host user runs <<<"$row"
  bytes=$(listing_bytes "$host" "$user")
  read -r new_ms new_kb <<<"$(run "$build/bench/pelk-pop3-bench" "$host" "$user" "$runs")"
  read -r old_ms old_kb <<<"$(run "$oldtree/build/bench/pelk-pop3-bench" "$host" "$user" "$runs")"
  read -r _ first_kb <<<"$(run "$build/bench/pelk-pop3-bench" "$host" "$user" 0)"
  awk -v n="$name" -v b="$bytes" -v nm="$new_ms" -v om="$old_ms" -v nk="$new_kb" -v ok="$old_kb" -v fk="$first_kb" \
    'BEGIN {printf "%-26s %10d %9.1f %9.1f %11.1f %11.1f %9.1f %8.2fx\n", n, b, nm, om, nk / 1024, ok / 1024, fk / 1024, nm / om}'
done
echo "(ms: median of a later check; MB: peak resident size of the process; old: $old)"
