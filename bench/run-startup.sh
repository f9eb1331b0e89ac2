#!/bin/bash
# Start-up and idle cost of Pelk on an X server (Xvfb) with a private
# keyring, against xmessage (a small Xaw window) as the peer:
#
# 1. From the start of the process to its window mapped, and (Pelk) to the
#    main window's list drawn; medians of RUNS starts (default 15), each
#    with no settings file, each ended before the next (single launch).
# 2. The idle process, both programs side by side: resident memory (VmRSS)
#    a few seconds after start, and over a quiet minute (IDLE seconds,
#    default 60) the CPU time used (utime + stime) and the context switches
#    of all its threads. No busy polling shows as about zero of both.
#
#   bench/run-startup.sh [BUILD-DIR] [RUNS] [IDLE]
set -euo pipefail
source "$(dirname "$0")/setup.sh"

if [[ ${1:-} == --inner ]]; then
  build=$2 runs=$3 idle=$4
  config=$(mktemp -d /tmp/pelk-startup-XXXXXX)
  trap 'rm -rf "$config"' EXIT
  export XDG_CONFIG_HOME=$config PATH=$build/platform/tools:$PATH
  pelk=$build/app/Pelk probe=$build/bench/startup/pelk-first-frame
  quit="pelk-send application/x-vnd.QRV-Pelk B_QUIT_REQUESTED"

  echo "== Start-up, $runs runs each" >&2
  read -r pelk_mapped pelk_drawn < <(
    "$probe" --runs "$runs" --pelk --quit "rm -f $config/Pelk.conf; $quit" Pelk "$pelk" 2>/dev/null)
  read -r peer_mapped _ < <("$probe" --runs "$runs" peer xmessage -title peer "start-up peer" 2>/dev/null)

  echo "== Idle, $idle s" >&2
  "$pelk" >/dev/null 2>&1 &
  pelk_pid=$!
  xmessage -title peer "idle peer" 2>/dev/null &
  peer_pid=$!
  xdotool search --sync --onlyvisible --name '^Pelk$' >/dev/null
  xdotool search --sync --onlyvisible --name '^peer$' >/dev/null
  sleep 3
  rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
  # utime + stime, in clock ticks (fields 14 and 15; the name has no blanks).
  cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches:/ { n += $2 } END { print n }'; }
  pelk_rss=$(rss $pelk_pid) peer_rss=$(rss $peer_pid)
  pelk_threads=$(ls /proc/$pelk_pid/task | wc -l)
  pelk_cpu0=$(cpu $pelk_pid) peer_cpu0=$(cpu $peer_pid)
  pelk_sw0=$(switches $pelk_pid) peer_sw0=$(switches $peer_pid)
  sleep "$idle"
  pelk_cpu=$((($(cpu $pelk_pid) - pelk_cpu0) * 1000 / $(getconf CLK_TCK)))
  peer_cpu=$((($(cpu $peer_pid) - peer_cpu0) * 1000 / $(getconf CLK_TCK)))
  pelk_sw=$(($(switches $pelk_pid) - pelk_sw0)) peer_sw=$(($(switches $peer_pid) - peer_sw0))
  $quit
  kill $peer_pid
  wait $pelk_pid $peer_pid 2>/dev/null || true

  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
  printf '\n%-44s %10s %10s %8s\n' "measure" "Pelk" "xmessage" "ratio"
  printf '%-44s %10s %10s %8s\n' "start to window mapped, ms (median)" "$pelk_mapped" "$peer_mapped" \
    "$(ratio "$pelk_mapped" "$peer_mapped")"
  printf '%-44s %10s %10s %8s\n' "start to list drawn, ms (median)" "$pelk_drawn" "-" "-"
  printf '%-44s %10s %10s %8s\n' "resident memory when idle, MiB" "$pelk_rss" "$peer_rss" \
    "$(ratio "$pelk_rss" "$peer_rss")"
  printf '%-44s %10s %10s %8s\n' "CPU time over $idle s idle, ms" "$pelk_cpu" "$peer_cpu" "-"
  printf '%-44s %10s %10s %8s\n' "context switches over $idle s idle" "$pelk_sw" "$peer_sw" "-"
  printf '%-44s %10s %10s %8s\n' "threads when idle" "$pelk_threads" "1" "-"
  exit 0
fi

build=${1:-/tmp/pelk-bench-build}
runs=${2:-15}
idle=${3:-60}
need_tools xmessage
build_bench "$build" Pelk pelk-send pelk-first-frame
# The keyring wrapper first: it clears DISPLAY for its own session.
exec "$root/tests/fixtures/with-keyring.sh" "$root/tests/fixtures/with-xvfb.sh" \
  bash "$0" --inner "$build" "$runs" "$idle"
