# The set-up the benchmark scripts share (sourced by bench/run-*.sh): the
# release build, one Dovecot of the run's own with its mailboxes, TLS
# certificates, peer processes and Python's poplib as a reference client,
# all removed when the script ends. Each script keeps only what it measures.
#
#   source "$(dirname "$0")/setup.sh"
#   need_dovecot python3 fetchmail            # root, the tools, no other Dovecot
#   build_bench "$build" pelk-pop3-bench
#   start_dovecot 127.0.1.50 110 < <(many_sessions pop3-login)
#   fill_mailboxes box pw 10 1000             # users box10, box1000
#
# SIZES and RUNS in the environment make a short run: SIZES="10 1000"
# replaces a script's mailbox sizes, RUNS=3 its number of timed rounds.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fixture=$root/tests/fixtures/dovecot.sh
bench_name=$(basename "$0")
dir=
peers=()

die() { echo "$bench_name: $*" >&2; exit 1; }

cleanup() {
  local pid
  for pid in "${peers[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n $dir ]]; then
    "$fixture" stop "$dir" 2>/dev/null || true
    rm -rf "$dir"
  fi
}
trap cleanup EXIT

# need_tools TOOL...: each must be on the PATH.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || die "$tool is missing (./test installs it)"
  done
}

# install_tool TOOL PACKAGE: TOOL from the Debian package PACKAGE,
# installed when missing (a peer only the benchmarks use, not ./test).
install_tool() {
  command -v "$1" >/dev/null && return
  echo "== Installing $2 (for $1)" >&2
  apt-get install -y "$2" >/dev/null || die "$2 could not be installed"
}

# need_dovecot TOOL...: root (Dovecot serves its mailboxes as nobody),
# Dovecot and the other tools.
need_dovecot() {
  [[ $(id -u) == 0 ]] || die "run as root (Dovecot serves its mailboxes as nobody)"
  need_tools dovecot ss "$@"
}

# need_free ADDR PORT: nothing else listens there.
need_free() {
  if ss -Hltn "src $1:$2" | grep -q .; then die "$1:$2 is in use"; fi
}

# build_tree SOURCE-DIR BUILD-DIR TARGET...: a release build of the targets.
build_tree() {
  local source=$1 build=$2
  shift 2
  echo "== Building $* (release) in $build" >&2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELK_BUILD_BENCH=ON \
    -DPELK_BUILD_TESTS=OFF -DPELK_SANITIZE= >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
  ninja -C "$build" -j4 "$@" >/dev/null
}

# build_bench BUILD-DIR TARGET...: the same of this tree.
build_bench() { build_tree "$root" "$@"; }

# run_dir: the run's own folder (made once; removed at the end).
run_dir() {
  [[ -n $dir ]] || dir=$(mktemp -d "/tmp/pelk-$(basename "$bench_name" .sh)-XXXXXX")
}

# make_certificates ADDR: the test CA and server certificates for ADDR in
# $dir/ca and $dir/tls; every client trusts the CA (SSL_CERT_FILE).
make_certificates() {
  run_dir
  "$root/tests/fixtures/tls-certs.sh" "$dir/ca" "$dir/tls" "$1"
  export SSL_CERT_FILE=$dir/ca/ca.pem
}

# tls_config: Dovecot's TLS settings as servers have them today (TLS
# required, POP3S on 995), for start_dovecot's input; make_certificates first.
tls_config() {
  cat <<CONF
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
}
CONF
}

# start_dovecot ADDR PORT: Dovecot on ADDR (POP3 on 110, IMAP on 143 where
# installed), with the settings on standard input added, started and
# listening on PORT. Not in a pipe: the run's folder must stay set.
start_dovecot() {
  need_free "$1" "$2"
  run_dir
  "$fixture" config "$dir" "$1"
  cat >"$dir/extra.conf"
  dovecot -c "$dir/dovecot.conf" || die "Dovecot did not start (see $dir/dovecot.log)"
  "$fixture" wait "$1" "$2"
}

# fill_mailboxes PREFIX PASSWORD SIZE...: a user PREFIX<SIZE> with SIZE
# messages for each size.
fill_mailboxes() {
  local prefix=$1 password=$2 n
  shift 2
  for n in "$@"; do
    "$fixture" user "$dir" "$prefix$n" "$password"
    "$fixture" add "$dir" "$prefix$n" "$n"
  done
}

# add_users COUNT MESSAGES: users user0... (password "pw") of MESSAGES each,
# for the benchmarks of many mailboxes at once.
add_users() {
  local i
  for ((i = 0; i < $1; i++)); do
    "$fixture" user "$dir" "user$i" pw
    "$fixture" add "$dir" "user$i" "$2"
  done
}

# start_peer LOG COMMAND...: runs COMMAND in the background, its output in
# LOG, until the script ends.
start_peer() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  peers+=($!)
}

# take_turns SIZE CHECK...: runs_for SIZE rounds in which each CHECK (a
# command given SIZE that prints one time) runs once, so that the load of
# the machine falls on all of them alike; prints each one's median, on one
# line in the order given.
take_turns() {
  local size=$1 round i
  shift
  local times=()
  for ((round = 0; round < $(runs_for "$size"); round++)); do
    for ((i = 0; i < $#; i++)); do
      times[i]+="$("${@:i+1:1}" "$size") "
    done
  done
  for ((i = 0; i < $#; i++)); do
    printf '%s\n' ${times[i]} | median
  done | paste -sd' '
}

# many_sessions LOGIN-SERVICE: Dovecot settings for a thousand sessions at
# once, of one user from one address (its defaults refuse that many), for
# start_dovecot's input.
many_sessions() {
  cat <<CONF
mail_max_userip_connections = 2000
default_client_limit = 4000
default_process_limit = 1500
service $1 {
  service_count = 0
  process_min_avail = 4
}
CONF
}

# median: the middle one of the numbers on standard input.
median() { sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }

# runs_for SIZE: timed rounds for a mailbox of SIZE messages (RUNS if set).
runs_for() {
  if [[ -n ${RUNS:-} ]]; then echo "$RUNS"
  elif (($1 >= 50000)); then echo 15
  elif (($1 >= 10000)); then echo 21
  else echo 41; fi
}

# poplib HOST PORT USER PASSWORD RUNS [tls]: median ms of Python poplib's
# whole check (USER, PASS, STAT, UIDL, closed without QUIT as Pelk does),
# after one untimed check; over POP3S with "tls", trusting SSL_CERT_FILE.
poplib() {
  python3 - "$@" <<'PY'
import os, poplib, ssl, statistics, sys, time
host, port, user, password, runs = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
tls = sys.argv[6:] == ["tls"]
def check():
    start = time.perf_counter()
    if tls:
        context = ssl.create_default_context(cafile=os.environ["SSL_CERT_FILE"])
        box = poplib.POP3_SSL(host, port, context=context)
    else:
        box = poplib.POP3(host, port)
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

# fetchmail_check HOST USER RUNS [tls]: median ms of fetchmail --check of
# USER (password "pw"), after one untimed check; over POP3S with "tls".
fetchmail_check() {
  local host=$1 user=$2 runs=$3 rc=$dir/fetchmailrc.$2 times=() i start end status
  if [[ ${4:-} == tls ]]; then
    # fetchmail matches no IP address in a certificate: it is given the
    # certificate's DNS name to check instead.
    printf 'set no syslog\npoll %s protocol pop3 service 995 auth password timeout 30 user "%s" password "pw" ssl sslcertck sslcertfile "%s" sslcommonname "localhost"\n' \
      "$host" "$user" "$SSL_CERT_FILE" >"$rc"
  else
    printf 'set no syslog\npoll %s protocol pop3 service 110 auth password timeout 30 user "%s" password "pw" sslproto %s\n' \
      "$host" "$user" "''" >"$rc"
  fi
  chmod 600 "$rc"
  for ((i = 0; i <= runs; i++)); do
    start=$(date +%s%N)
    # 0: mail waits, 1: none; anything else is a failed check, not a time.
    status=0
    fetchmail --check -f "$rc" --pidfile "$dir/fetchmail.pid" </dev/null >/dev/null 2>&1 || status=$?
    ((status <= 1)) || die "fetchmail failed (status $status) on $user"
    end=$(date +%s%N)
    ((i == 0)) || times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | median | awk '{printf "%.2f\n", $1 / 1000}'
}
