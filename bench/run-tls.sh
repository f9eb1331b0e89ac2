#!/bin/bash
# TLS check benchmarks against one Dovecot with TLS (POP3S on 995,
# certificates made for the run, the test CA trusted by every client):
#
# 1. A whole check over TLS (handshake, CAPA for Pelk, USER, PASS, STAT,
#    UIDL) of mailboxes of 10, 1,000, 10,000 and 50,000 messages, by Pelk,
#    Python's poplib.POP3_SSL and fetchmail --ssl --check, taking turns;
#    medians and ratios (targets: Pelk at most 1.05x poplib at every size,
#    at most 0.6x fetchmail from 10,000 on).
# 2. One pulse over 1,000 TLS mailboxes: time until every check has ended,
#    peak memory, threads and descriptors left over.
#
#   [SIZES=...] [RUNS=N] bench/run-tls.sh [BUILD-DIR]      (as root)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build=${1:-/tmp/pelk-tls-bench-build}
addr=127.0.7.3
sizes=(${SIZES:-10 1000 10000 50000})

need_dovecot python3 fetchmail openssl
build_bench "$build" pelk-pop3-bench pelk-pulse-bench

make_certificates "$addr"
start_dovecot "$addr" 995 < <(tls_config && many_sessions pop3-login)

echo "== Filling the mailboxes"
fill_mailboxes box pw "${sizes[@]}"

# SIZE: one TLS check of box<SIZE>, its time in ms.
pelk() { "$build/bench/pelk-pop3-bench" "$addr" "box$1" pw 1 tls 2>&1 | cut -d' ' -f1; }
poplib_once() { poplib "$addr" 995 "box$1" pw 1 tls; }
fetchmail_once() { fetchmail_check "$addr" "box$1" 1 tls; }

echo "== Warming the mailboxes"
for n in "${sizes[@]}"; do
  poplib "$addr" 995 "box$n" pw 3 tls >/dev/null
done

echo "== A whole TLS check, median ms (targets: Pelk at most 1.05x poplib, 0.6x fetchmail from 10,000)"
printf '%10s %10s %10s %10s %14s %16s\n' messages Pelk poplib fetchmail Pelk/poplib Pelk/fetchmail
for n in "${sizes[@]}"; do
  read -r pm qm fm < <(take_turns "$n" pelk poplib_once fetchmail_once)
  awk -v n="$n" -v p="$pm" -v q="$qm" -v f="$fm" \
    'BEGIN {printf "%10d %10.2f %10.2f %10.2f %13.2fx %15.2fx\n", n, p, q, f, p / q, p / f}'
done

echo "== One pulse over 1,000 TLS mailboxes (50 users of 20 messages)"
add_users 50 20
ulimit -n 8192
"$build/bench/pelk-pulse-bench" "$addr:995" 50 1000 tls
