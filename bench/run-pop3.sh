#!/bin/bash
# POP3 check benchmarks against one Dovecot on a loopback address:
#
# 1. A whole check (connect, USER, PASS, STAT, UIDL and, for Pelk, the
#    comparison with the previous identifier list) of mailboxes of 10,
#    1,000, 10,000 and 50,000 messages, by Pelk, Python's poplib and
#    fetchmail --check; medians and ratios.
# 2. One pulse over 1,000 mailboxes: time until every check has ended, peak
#    memory, threads and descriptors left over.
#
#   bench/run-pop3.sh [BUILD-DIR]      (as root: Dovecot serves as nobody)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/pelk-bench-build}
fixture=$root/tests/fixtures/dovecot.sh
addr=127.0.1.50
sizes=(10 1000 10000 50000)

die() { echo "run-pop3.sh: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || die "run as root (Dovecot serves its mailboxes as nobody)"
for tool in dovecot python3 fetchmail ss; do
  command -v "$tool" >/dev/null || die "$tool is missing (./test installs it)"
done
if ss -Hltn "src $addr:110" | grep -q .; then die "$addr:110 is in use"; fi

echo "== Building the benchmarks (release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELK_BUILD_BENCH=ON \
  -DPELK_BUILD_TESTS=OFF -DPELK_SANITIZE= >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
ninja -C "$build" pelk-pop3-bench pelk-pulse-bench >/dev/null

dir=$(mktemp -d /tmp/pelk-bench-XXXXXX)
cleanup() { "$fixture" stop "$dir" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT

# Enough processes for a thousand sessions at once.
"$fixture" config "$dir" "$addr"
cat >>"$dir/dovecot.conf" <<CONF
default_process_limit = 1500
default_client_limit = 4000
service pop3-login {
  service_count = 0
  process_min_avail = 4
}
CONF
dovecot -c "$dir/dovecot.conf" || die "Dovecot did not start (see $dir/dovecot.log)"
"$fixture" wait "$addr"

echo "== Filling the mailboxes"
for n in "${sizes[@]}"; do
  "$fixture" user "$dir" "box$n" pw
  "$fixture" add "$dir" "box$n" "$n"
done

runs_for() { if (($1 >= 50000)); then echo 15; elif (($1 >= 10000)); then echo 21; else echo 41; fi; }

pelk() { "$build/bench/pelk-pop3-bench" "$addr" "box$1" pw "$2" 2>&1 | cut -d' ' -f1; }

poplib() {
  python3 - "$addr" "box$1" pw "$2" <<'PY'
import poplib, statistics, sys, time
host, user, password, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def check():
    start = time.perf_counter()
    box = poplib.POP3(host, 110)
    box.user(user)
    box.pass_(password)
    box.stat()
    box.uidl()
    box.sock.close()  # no QUIT, as Pelk
    return (time.perf_counter() - start) * 1000
check()
print("%.2f" % statistics.median(check() for _ in range(runs)))
PY
}

fetchmail_check() {
  local rc=$dir/fetchmailrc.$1 times=() i start end
  printf 'set no syslog\npoll %s protocol pop3 service 110 auth password timeout 30 user "box%s" password "pw" sslproto %s\n' \
    "$addr" "$1" "''" >"$rc"
  chmod 600 "$rc"
  for ((i = 0; i <= $2; i++)); do
    start=$(date +%s%N)
    fetchmail --check -f "$rc" --pidfile "$dir/fetchmail.pid" </dev/null >/dev/null 2>&1 || true
    end=$(date +%s%N)
    ((i == 0)) || times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {printf "%.2f\n", t[int((NR + 1) / 2)] / 1000}'
}

# Dovecot builds its index and UID list at the first sessions on a new
# maildir; time only warm mailboxes.
echo "== Warming the mailboxes"
for n in "${sizes[@]}"; do
  poplib "$n" 3 >/dev/null
done

median() { sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }

# The clients take turns, one check each per round, so that the load of the
# machine falls on all of them alike.
echo "== A whole check, median ms (target: Pelk at most 1.1x poplib and 0.7x fetchmail)"
printf '%10s %10s %10s %10s %14s %16s\n' messages Pelk poplib fetchmail Pelk/poplib Pelk/fetchmail
declare -A pelk_ms
for n in "${sizes[@]}"; do
  p=() q=() f=()
  for ((round = 0; round < $(runs_for "$n"); round++)); do
    p+=("$(pelk "$n" 1)")
    q+=("$(poplib "$n" 1)")
    f+=("$(fetchmail_check "$n" 1)")
  done
  pm=$(printf '%s\n' "${p[@]}" | median)
  qm=$(printf '%s\n' "${q[@]}" | median)
  fm=$(printf '%s\n' "${f[@]}" | median)
  pelk_ms[$n]=$pm
  awk -v n="$n" -v p="$pm" -v q="$qm" -v f="$fm" \
    'BEGIN {printf "%10d %10.2f %10.2f %10.2f %13.2fx %15.2fx\n", n, p, q, f, p / q, p / f}'
done
awk -v a="${pelk_ms[10000]}" -v b="${pelk_ms[50000]}" \
  'BEGIN {printf "Pelk growth from 10,000 to 50,000 messages: %.2fx the time for 5x the messages\n", b / a}'

echo "== One pulse over 1,000 mailboxes (50 users of 20 messages)"
for ((i = 0; i < 50; i++)); do
  "$fixture" user "$dir" "user$i" pw
  "$fixture" add "$dir" "user$i" 20
done
ulimit -n 8192
"$build/bench/pelk-pulse-bench" "$addr" 50 1000
