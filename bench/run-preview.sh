#!/bin/bash
# What previews cost over a slow link: a relay (bench/delay-relay.py) that
# holds every chunk 10 ms in each direction (a 20 ms round trip) in front
# of one Dovecot with TLS (POP3S, IMAP with STARTTLS), a mailbox of 100
# messages. Side by side, a later check that finds none new and one that
# finds ten and fetches who wrote them and what about, on loopback and over
# the relay. Target: what the link adds to the check of ten beyond what it
# adds to the check of none is at most one round trip (20 ms) + 5 ms
# (IMAP: one UID FETCH; POP3 with PIPELINING: one write of TOPs). POP3 in
# the clear (port 110), where Pelk sends no CAPA and so never pipelines,
# shows the case without PIPELINING: one round trip for each TOP, ten in
# all (target 10 round trips + 5 ms).
#
#   [RUNS=21] bench/run-preview.sh [BUILD-DIR]      (as root)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build=${1:-/tmp/pelk-preview-bench-build}
addr=127.0.7.6
runs=${RUNS:-21}

need_dovecot python3 openssl
build_bench "$build" pelk-preview-bench

make_certificates "$addr"
# TLS where a client asks for it, and POP3 in the clear on 110 beside it.
start_dovecot "$addr" 995 < <(tls_config && printf 'ssl = yes\ndisable_plaintext_auth = no\n' &&
  many_sessions pop3-login)
"$fixture" wait "$addr" 143

# The relays listen on the server's own address (its certificate names
# it) on other ports.
start_peer "$dir/relay-pop3.log" python3 "$root/bench/delay-relay.py" "$addr" 1995 "$addr" 995 10
start_peer "$dir/relay-plain.log" python3 "$root/bench/delay-relay.py" "$addr" 1110 "$addr" 110 10
start_peer "$dir/relay-imap.log" python3 "$root/bench/delay-relay.py" "$addr" 1143 "$addr" 143 10
"$fixture" wait "$addr" 1995
"$fixture" wait "$addr" 1110
"$fixture" wait "$addr" 1143

fill_mailboxes box pw 100

# bench PORT PROTOCOL SECURITY: "none-ms ten-ms new previews".
bench() { "$build/bench/pelk-preview-bench" "$addr:$1" box100 pw "$runs" "$2" "$3" 2>&1; }

echo "== Later checks, median ms of $runs: loopback, then a 20 ms round trip"
printf '%9s %10s %10s %10s %10s %12s %9s\n' protocol none-loop ten-loop none-relay ten-relay \
  "link cost" previews
for case in "pop3 995 1995 tls 1" "imap 143 1143 starttls 1" "pop3 110 1110 none 10"; do
  set -- $case
  read -r a0 b0 _ _ < <(bench "$2" "$1" "$4")
  read -r a1 b1 _ n < <(bench "$3" "$1" "$4")
  # What the link adds to the check of ten beyond the check of none.
  # Its goal: that many round trips of 20 ms, and 5 ms.
  awk -v p="$1/$4" -v a0="$a0" -v b0="$b0" -v a1="$a1" -v b1="$b1" -v n="$n" -v trips="$5" \
    'BEGIN {cost = (b1 - a1) - (b0 - a0);
      printf "%9s %10.2f %10.2f %10.2f %10.2f %7.2f %4s %9d\n", p, a0, b0, a1, b1, cost,
        (cost <= 20 * trips + 5 ? "ok" : "OVER"), n}'
done
