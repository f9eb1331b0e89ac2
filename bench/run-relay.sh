#!/bin/bash
# Checks over a slow link: a relay (bench/delay-relay.py) that holds every
# chunk 10 ms in each direction (a 20 ms round trip) in front of one Dovecot
# with TLS (POP3S), mailboxes of 10 and 1,000 messages. The round trips
# left are the TLS 1.3 handshake, the greeting, then CAPA, the login (USER
# and PASS) and the counting (STAT and UIDL) on a first check, the login
# with CAPA and the counting on a later one. Targets: Pelk's first check at
# most its loopback time + 5 x 20 ms + 5 ms, a later check at most its
# loopback time + 4 x 20 ms + 5 ms. Python poplib (POP3_SSL, then USER,
# PASS, STAT, UIDL one at a time) over the same relay beside it.
#
#   [SIZES=...] [RUNS=31] bench/run-relay.sh [BUILD-DIR]      (as root)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build=${1:-/tmp/pelk-relay-bench-build}
addr=127.0.7.4
relay_port=1995
sizes=(${SIZES:-10 1000})
runs=${RUNS:-31}

need_dovecot python3 openssl
build_bench "$build" pelk-pop3-bench

make_certificates "$addr"
start_dovecot "$addr" 995 < <(tls_config && many_sessions pop3-login)

# The relay listens on the server's own address (its certificate names it)
# on another port.
start_peer "$dir/relay.log" python3 "$root/bench/delay-relay.py" "$addr" "$relay_port" "$addr" 995 10
"$fixture" wait "$addr" "$relay_port"

fill_mailboxes box pw "${sizes[@]}"

# pelk_first PORT N: median of first checks (a new record each time).
pelk_first() {
  local i
  for ((i = 0; i < runs; i++)); do
    "$build/bench/pelk-pop3-bench" "$addr:$1" "box$2" pw 0 tls 2>&1 | cut -d' ' -f1
  done | median
}
# pelk_later PORT N: median of the checks after the first on one record.
pelk_later() { "$build/bench/pelk-pop3-bench" "$addr:$1" "box$2" pw "$runs" tls 2>&1 | cut -d' ' -f1; }

echo "== Warming the mailboxes"
for n in "${sizes[@]}"; do poplib "$addr" 995 "box$n" pw "$runs" tls >/dev/null; done

echo "== TLS checks, median ms of $runs: loopback vs a 20 ms round trip"
printf '%9s %7s %10s %10s %12s %11s %12s %12s\n' messages check Pelk-loop Pelk-relay \
  goal poplib-loop poplib-relay Pelk/poplib
for n in "${sizes[@]}"; do
  q0=$(poplib "$addr" 995 "box$n" pw "$runs" tls)
  q1=$(poplib "$addr" "$relay_port" "box$n" pw "$runs" tls)
  for kind in first later; do
    p0=$(pelk_$kind 995 "$n")
    p1=$(pelk_$kind "$relay_port" "$n")
    trips=$([[ $kind == first ]] && echo 5 || echo 4)
    awk -v n="$n" -v k="$kind" -v p0="$p0" -v p1="$p1" -v q0="$q0" -v q1="$q1" -v t="$trips" \
      'BEGIN {goal = p0 + t * 20 + 5;
        printf "%9d %7s %10.2f %10.2f %7.2f %4s %11.2f %12.2f %11.2fx\n", n, k, p0, p1, goal,
          (p1 <= goal ? "ok" : "OVER"), q0, q1, p1 / q1}'
  done
done
