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
#
#   bench/run-imap.sh [BUILD-DIR]      (as root: Dovecot serves as nobody)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/pelk-bench-build}
fixture=$root/tests/fixtures/dovecot.sh
addr=127.0.1.51
sizes=(10 1000 10000 50000)

die() { echo "run-imap.sh: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || die "run as root (Dovecot serves its mailboxes as nobody)"
for tool in dovecot python3 ss; do
  command -v "$tool" >/dev/null || die "$tool is missing (./test installs it)"
done
[[ -x /usr/lib/dovecot/imap ]] || die "dovecot-imapd is missing (./test installs it)"
if ss -Hltn "src $addr:143" | grep -q .; then die "$addr:143 is in use"; fi

echo "== Building the benchmarks (release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELK_BUILD_BENCH=ON \
  -DPELK_BUILD_TESTS=OFF -DPELK_SANITIZE= >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
ninja -C "$build" pelk-imap-bench pelk-idle-bench >/dev/null

dir=$(mktemp -d /tmp/pelk-bench-XXXXXX)
cleanup() { "$fixture" stop "$dir" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT

# Dovecot's defaults refuse that many sessions of one user from one address.
"$fixture" config "$dir" "$addr"
cat >>"$dir/dovecot.conf" <<CONF
mail_max_userip_connections = 2000
default_client_limit = 2000
default_process_limit = 1500
service imap-login {
  service_count = 0
  process_min_avail = 4
}
CONF
dovecot -c "$dir/dovecot.conf" || die "Dovecot did not start (see $dir/dovecot.log)"
"$fixture" wait "$addr" 143

echo "== Filling the mailboxes"
for n in "${sizes[@]}"; do
  "$fixture" user "$dir" "box$n" pw
  "$fixture" add "$dir" "box$n" "$n"
done

runs_for() { if (($1 >= 50000)); then echo 15; elif (($1 >= 10000)); then echo 21; else echo 41; fi; }

pelk() { "$build/bench/pelk-imap-bench" "$addr" "box$1" pw "$2" 2>&1 | cut -d' ' -f1; }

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

median() { sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }

# The clients take turns, one check each per round, so that the load of the
# machine falls on both alike.
echo "== A whole check, median ms (target: Pelk at most 1.05x imaplib)"
printf '%10s %10s %10s %14s\n' messages Pelk imaplib Pelk/imaplib
for n in "${sizes[@]}"; do
  p=() q=()
  for ((round = 0; round < $(runs_for "$n"); round++)); do
    p+=("$(pelk "$n" 1)")
    q+=("$(imaplib "$n" 1)")
  done
  pm=$(printf '%s\n' "${p[@]}" | median)
  qm=$(printf '%s\n' "${q[@]}" | median)
  awk -v n="$n" -v p="$pm" -v q="$qm" 'BEGIN {printf "%10d %10.2f %10.2f %13.2fx\n", n, p, q, p / q}'
done

echo "== Delivery through IDLE, median ms of 15 (targets: Pelk's share at most 50 ms, end to end at most 600 ms; 60,000 ms with the pulse alone)"
"$fixture" add "$dir" test 3
"$fixture" list "$dir" test >/dev/null
read -r told shown share < <("$build/bench/pelk-idle-bench" latency "$addr" "$dir/mail/test" 15 2>&1)
printf '%22s %22s %16s\n' "Dovecot's EXISTS" "Pelk's row (end to end)" "Pelk's share"
printf '%22.1f %22.1f %16.1f\n' "$told" "$shown" "$share"

echo "== 200 mailboxes waiting in IDLE (20 users)"
for ((i = 0; i < 20; i++)); do
  "$fixture" user "$dir" "user$i" pw
  "$fixture" add "$dir" "user$i" 20
done
ulimit -n 8192
"$build/bench/pelk-idle-bench" many "$addr" 20 200
