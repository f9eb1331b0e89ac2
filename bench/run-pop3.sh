#!/bin/bash
# POP3 check benchmarks against one Dovecot on a loopback address:
#
# 1. A whole check (connect, USER, PASS, STAT, UIDL and, for Pelk, the
#    comparison with the previous identifier list) of mailboxes of 10,
#    1,000, 10,000 and 50,000 messages, by Pelk, Python's poplib and
#    fetchmail --check; medians and ratios.
# 2. One pulse over 1,000 mailboxes of 10 messages: time until every check
#    has ended, peak memory, the private memory the checked records keep
#    (goal: 32 KB a mailbox), threads and descriptors left over.
#
#   [SIZES=...] [RUNS=N] bench/run-pop3.sh [BUILD-DIR]      (as root)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build=${1:-/tmp/pelk-bench-build}
addr=127.0.1.50
sizes=(${SIZES:-10 1000 10000 50000})

need_dovecot python3 fetchmail
build_bench "$build" pelk-pop3-bench pelk-pulse-bench

start_dovecot "$addr" 110 < <(many_sessions pop3-login)

echo "== Filling the mailboxes"
fill_mailboxes box pw "${sizes[@]}"

# SIZE: one check of box<SIZE>, its time in ms.
pelk() { "$build/bench/pelk-pop3-bench" "$addr" "box$1" pw 1 2>&1 | cut -d' ' -f1; }
poplib_once() { poplib "$addr" 110 "box$1" pw 1; }
fetchmail_once() { fetchmail_check "$addr" "box$1" 1; }

# Dovecot builds its index and UID list at the first sessions on a new
# maildir; time only warm mailboxes.
echo "== Warming the mailboxes"
for n in "${sizes[@]}"; do
  poplib "$addr" 110 "box$n" pw 3 >/dev/null
done

echo "== A whole check, median ms (target: Pelk at most 1.1x poplib and 0.7x fetchmail)"
printf '%10s %10s %10s %10s %14s %16s\n' messages Pelk poplib fetchmail Pelk/poplib Pelk/fetchmail
declare -A pelk_ms
for n in "${sizes[@]}"; do
  read -r pm qm fm < <(take_turns "$n" pelk poplib_once fetchmail_once)
  pelk_ms[$n]=$pm
  awk -v n="$n" -v p="$pm" -v q="$qm" -v f="$fm" \
    'BEGIN {printf "%10d %10.2f %10.2f %10.2f %13.2fx %15.2fx\n", n, p, q, f, p / q, p / f}'
done
if [[ -n ${pelk_ms[10000]:-} && -n ${pelk_ms[50000]:-} ]]; then
  awk -v a="${pelk_ms[10000]}" -v b="${pelk_ms[50000]}" \
    'BEGIN {printf "Pelk growth from 10,000 to 50,000 messages: %.2fx the time for 5x the messages\n", b / a}'
fi

echo "== One pulse over 1,000 mailboxes (50 users of 10 messages)"
add_users 50 10
ulimit -n 8192
"$build/bench/pelk-pulse-bench" "$addr" 50 1000
