#!/bin/bash
# IMAP benchmarks against one Dovecot on a loopback address (IMAP on 143):
#
# 1. A whole check (connect, LOGIN, EXAMINE INBOX, UID SEARCH ALL and, for
#    Pelk, the comparison with the previous identifier list) of mailboxes
#    of 10, 1,000, 10,000 and 50,000 messages, by Pelk and by Python's
#    imaplib doing the same commands; medians and ratios.
# 2. Delivery through IDLE: a message renamed into the maildir, until
#    Dovecot's EXISTS line and until Pelk's row has it.
# 3. 200 mailboxes waiting in IDLE at once: threads, descriptors, memory.
# 4. Asleep between events: 5 POP3 and 5 IMAP mailboxes, the IMAP ones in
#    IDLE, nothing arriving for ASLEEP seconds (default 60): how often the
#    threads wake, and how soon a hang-up ends the waits.
#
#   [SIZES=...] [RUNS=N] bench/run-imap.sh [BUILD-DIR]      (as root)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build=${1:-/tmp/pelk-bench-build}
addr=127.0.1.51
sizes=(${SIZES:-10 1000 10000 50000})

need_dovecot python3
[[ -x /usr/lib/dovecot/imap ]] || die "dovecot-imapd is missing (./test installs it)"
build_bench "$build" pelk-imap-bench pelk-idle-bench

start_dovecot "$addr" 143 < <(many_sessions imap-login)

echo "== Filling the mailboxes"
fill_mailboxes box pw "${sizes[@]}"

# SIZE: one check of box<SIZE>, its time in ms.
pelk() { "$build/bench/pelk-imap-bench" "$addr" "box$1" pw 1 2>&1 | cut -d' ' -f1; }
imaplib_once() { imaplib "$1" 1; }

imaplib() {
  python3 - "$addr" "box$1" pw "$2" <<'PY'
import imaplib, statistics, sys, time
host, user, password, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def check():
    time.sleep(0.05)  # as Pelk's side: the session before goes first
    start = time.perf_counter()
    box = imaplib.IMAP4(host, 143)
    box.login(user, password)
    box.select("INBOX", readonly=True)
    box.uid("SEARCH", None, "ALL")
    elapsed = (time.perf_counter() - start) * 1000
    box.shutdown()  # no LOGOUT: Pelk's check stays in IDLE instead
    return elapsed
check()
print("%.2f" % statistics.median(check() for _ in range(runs)))
PY
}

# Dovecot builds its index and UID list at the first sessions on a new
# maildir; time only warm mailboxes.
echo "== Warming the mailboxes"
for n in "${sizes[@]}"; do
  imaplib "$n" 3 >/dev/null
done

echo "== A whole check, median ms (target: Pelk at most 1.05x imaplib)"
printf '%10s %10s %10s %14s\n' messages Pelk imaplib Pelk/imaplib
for n in "${sizes[@]}"; do
  read -r pm qm < <(take_turns "$n" pelk imaplib_once)
  awk -v n="$n" -v p="$pm" -v q="$qm" 'BEGIN {printf "%10d %10.2f %10.2f %13.2fx\n", n, p, q, p / q}'
done

echo "== Delivery through IDLE, median ms of 15 (targets: Pelk's share at most 50 ms, end to end at most 600 ms; 60,000 ms with the pulse alone)"
"$fixture" add "$dir" test 3
"$fixture" list "$dir" test >/dev/null
read -r told shown share < <("$build/bench/pelk-idle-bench" latency "$addr" "$dir/mail/test" 15 2>&1)
printf '%22s %22s %16s\n' "Dovecot's EXISTS" "Pelk's row (end to end)" "Pelk's share"
printf '%22.1f %22.1f %16.1f\n' "$told" "$shown" "$share"

echo "== 200 mailboxes waiting in IDLE (20 users)"
add_users 20 20
ulimit -n 8192
"$build/bench/pelk-idle-bench" many "$addr" 20 200

asleep=${ASLEEP:-60}
echo "== Asleep between events: 5 POP3 + 5 IMAP mailboxes (IMAP in IDLE), $asleep s with nothing arriving"
read -r wakes ended < <("$build/bench/pelk-idle-bench" asleep "$addr" "$asleep" 2>&1)
printf '%28s %10s %22s\n' "wake-ups a minute" "goal" "hang-up ends all (ms)"
printf '%28s %10s %22s\n' "$wakes" "<= 10" "$ended"
