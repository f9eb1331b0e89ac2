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
#   [RUNS=31] bench/run-relay.sh [BUILD-DIR]      (as root: Dovecot serves as nobody)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/pelk-relay-bench-build}
fixture=$root/tests/fixtures/dovecot.sh
addr=127.0.7.4
relay_port=1995
sizes=(10 1000)
runs=${RUNS:-31}

die() { echo "run-relay.sh: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || die "run as root (Dovecot serves its mailboxes as nobody)"
for tool in dovecot python3 ss openssl; do
  command -v "$tool" >/dev/null || die "$tool is missing (./test installs it)"
done
if ss -Hltn "src $addr:995" | grep -q .; then die "$addr:995 is in use"; fi

echo "== Building the benchmark (release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELK_BUILD_BENCH=ON \
  -DPELK_BUILD_TESTS=OFF -DPELK_SANITIZE= >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
ninja -C "$build" -j4 pelk-pop3-bench >/dev/null

dir=$(mktemp -d /tmp/pelk-relay-bench-XXXXXX)
relay_pid=
cleanup() {
  [[ -z $relay_pid ]] || kill "$relay_pid" 2>/dev/null || true
  "$fixture" stop "$dir" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

"$root/tests/fixtures/tls-certs.sh" "$dir/ca" "$dir/tls" "$addr"
export SSL_CERT_FILE=$dir/ca/ca.pem
"$fixture" config "$dir" "$addr"
cat >"$dir/extra.conf" <<CONF
ssl = required
ssl_cert = <$dir/tls/server.pem
ssl_key = <$dir/tls/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = yes
auth_mechanisms = plain
service pop3-login {
  inet_listener pop3s {
    port = 995
    ssl = yes
  }
  service_count = 0
  process_min_avail = 4
}
CONF
dovecot -c "$dir/dovecot.conf" || die "Dovecot did not start (see $dir/dovecot.log)"
"$fixture" wait "$addr" 995

# The relay listens on the server's own address (its certificate names it)
# on another port.
python3 "$root/bench/delay-relay.py" "$addr" "$relay_port" "$addr" 995 10 >"$dir/relay.log" 2>&1 &
relay_pid=$!
"$fixture" wait "$addr" "$relay_port"

for n in "${sizes[@]}"; do
  "$fixture" user "$dir" "box$n" pw
  "$fixture" add "$dir" "box$n" "$n"
done

median() { sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }

# pelk_first PORT N: median of first checks (a new record each time).
pelk_first() {
  local i
  for ((i = 0; i < runs; i++)); do
    "$build/bench/pelk-pop3-bench" "$addr:$1" "box$2" pw 0 tls 2>&1 | cut -d' ' -f1
  done | median
}
# pelk_later PORT N: median of the checks after the first on one record.
pelk_later() { "$build/bench/pelk-pop3-bench" "$addr:$1" "box$2" pw "$runs" tls 2>&1 | cut -d' ' -f1; }

poplib() {
  python3 - "$addr" "$1" "box$2" pw "$runs" "$SSL_CERT_FILE" <<'PY'
import poplib, ssl, statistics, sys, time
host, port, user, password, runs, ca = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6]
def check():
    start = time.perf_counter()
    context = ssl.create_default_context(cafile=ca)
    box = poplib.POP3_SSL(host, port, context=context)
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

echo "== Warming the mailboxes"
for n in "${sizes[@]}"; do poplib 995 "$n" >/dev/null; done

echo "== TLS checks, median ms of $runs: loopback vs a 20 ms round trip"
printf '%9s %7s %10s %10s %12s %11s %12s %12s\n' messages check Pelk-loop Pelk-relay \
  goal poplib-loop poplib-relay Pelk/poplib
for n in "${sizes[@]}"; do
  q0=$(poplib 995 "$n")
  q1=$(poplib "$relay_port" "$n")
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
