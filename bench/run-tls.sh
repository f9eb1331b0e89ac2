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
#   bench/run-tls.sh [BUILD-DIR]      (as root: Dovecot serves as nobody)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-/tmp/pelk-tls-bench-build}
fixture=$root/tests/fixtures/dovecot.sh
addr=127.0.7.3
sizes=(10 1000 10000 50000)

die() { echo "run-tls.sh: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || die "run as root (Dovecot serves its mailboxes as nobody)"
for tool in dovecot python3 fetchmail ss openssl; do
  command -v "$tool" >/dev/null || die "$tool is missing (./test installs it)"
done
if ss -Hltn "src $addr:995" | grep -q .; then die "$addr:995 is in use"; fi

echo "== Building the benchmarks (release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELK_BUILD_BENCH=ON \
  -DPELK_BUILD_TESTS=OFF -DPELK_SANITIZE= >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
ninja -C "$build" -j4 pelk-pop3-bench pelk-pulse-bench >/dev/null

dir=$(mktemp -d /tmp/pelk-tls-bench-XXXXXX)
cleanup() { "$fixture" stop "$dir" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT

"$root/tests/fixtures/tls-certs.sh" "$dir/ca" "$dir/tls" "$addr"
export SSL_CERT_FILE=$dir/ca/ca.pem
"$fixture" config "$dir" "$addr"
# As servers are today, and enough processes for a thousand sessions at once
# of one user from one address.
cat >"$dir/extra.conf" <<CONF
ssl = required
ssl_cert = <$dir/tls/server.pem
ssl_key = <$dir/tls/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = yes
auth_mechanisms = plain
mail_max_userip_connections = 2000
default_client_limit = 2000
default_process_limit = 1500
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

echo "== Filling the mailboxes"
for n in "${sizes[@]}"; do
  "$fixture" user "$dir" "box$n" pw
  "$fixture" add "$dir" "box$n" "$n"
done

runs_for() { if (($1 >= 50000)); then echo 15; elif (($1 >= 10000)); then echo 21; else echo 41; fi; }

pelk() { "$build/bench/pelk-pop3-bench" "$addr" "box$1" pw "$2" tls 2>&1 | cut -d' ' -f1; }

poplib() {
  python3 - "$addr" "box$1" pw "$2" "$SSL_CERT_FILE" <<'PY'
import poplib, ssl, statistics, sys, time
host, user, password, runs, ca = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
def check():
    start = time.perf_counter()
    context = ssl.create_default_context(cafile=ca)
    box = poplib.POP3_SSL(host, 995, context=context)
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
  # fetchmail matches no IP address in a certificate: it is given the
  # certificate's DNS name to check instead.
  printf 'set no syslog\npoll %s protocol pop3 service 995 auth password timeout 30 user "box%s" password "pw" ssl sslcertck sslcertfile "%s" sslcommonname "localhost"\n' \
    "$addr" "$1" "$SSL_CERT_FILE" >"$rc"
  chmod 600 "$rc"
  for ((i = 0; i <= $2; i++)); do
    start=$(date +%s%N)
    # 0: mail waits, 1: none; anything else is a failed check, not a time.
    status=0
    fetchmail --check -f "$rc" --pidfile "$dir/fetchmail.pid" </dev/null >/dev/null 2>&1 || status=$?
    ((status <= 1)) || die "fetchmail failed (status $status) on box$1"
    end=$(date +%s%N)
    ((i == 0)) || times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {printf "%.2f\n", t[int((NR + 1) / 2)] / 1000}'
}

echo "== Warming the mailboxes"
for n in "${sizes[@]}"; do
  poplib "$n" 3 >/dev/null
done

median() { sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }

echo "== A whole TLS check, median ms (targets: Pelk at most 1.05x poplib, 0.6x fetchmail from 10,000)"
printf '%10s %10s %10s %10s %14s %16s\n' messages Pelk poplib fetchmail Pelk/poplib Pelk/fetchmail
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
  awk -v n="$n" -v p="$pm" -v q="$qm" -v f="$fm" \
    'BEGIN {printf "%10d %10.2f %10.2f %10.2f %13.2fx %15.2fx\n", n, p, q, f, p / q, p / f}'
done

echo "== One pulse over 1,000 TLS mailboxes (50 users of 20 messages)"
for ((i = 0; i < 50; i++)); do
  "$fixture" user "$dir" "user$i" pw
  "$fixture" add "$dir" "user$i" 20
done
ulimit -n 8192
"$build/bench/pelk-pulse-bench" "$addr:995" 50 1000 tls
