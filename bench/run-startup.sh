#!/bin/bash
# Start-up and idle cost of Pelk on an X server (Xvfb) with a private
# keyring, against xbiff (a small Xaw window, package x11-apps) as the peer:
#
# 1. First frame: from the start of the process to its window mapped and
#    drawn (Pelk: the main window's list drawn) with 10 POP3 mailboxes of
#    a Dovecot of the run's own, checked at once as at every start;
#    medians of RUNS starts (default 15), each ended before the next
#    (single launch). Goal: 150 ms.
# 2. Private memory idle: Pelk with no mailbox and xbiff side by side, both
#    windows shown, 30 s after their start: Private_Dirty of
#    /proc/PID/smaps_rollup (every page the process alone has written:
#    its heap, stacks and the libraries' relocated data, all anonymous).
#    Goal: at most 3x xbiff. Then where Pelk's went, by mapping.
# 3. Over a quiet minute (IDLE seconds, default 60) the CPU time used
#    (utime + stime) and the context switches of all threads. No busy
#    polling shows as about zero of both.
#
#   bench/run-startup.sh [BUILD-DIR] [RUNS] [IDLE]      (as root: Dovecot, apt-get)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
addr=127.0.1.52

# where_it_goes PID: Private_Dirty in KiB by kind of mapping, largest first.
where_it_goes() {
  awk '
    function kind(path, size) {
      if (path == "[heap]") return "heap (malloc, main arena)"
      if (path == "[stack]") return "main thread stack"
      if (path == "") return size >= 8 * 1024 * 1024 ? "thread stacks" : "other anonymous (malloc: large blocks, thread arenas; libraries: zeroed data)"
      if (path ~ /libcrypto|libssl/) return "OpenSSL (relocated data)"
      if (path ~ /libcurl|nghttp2|rtmp|ssh2|psl|gssapi|krb5|k5crypto|com_err|ldap|lber|sasl2|brotli|gnutls|hogweed|nettle|gmp|p11-kit|tasn1|keyutils|libresolv|idn2|unistring/)
        return "libcurl and the libraries it loads (relocated data)"
      if (path ~ /sndfile|FLAC|vorbis|opus|ogg|mpg123|mp3lame/) return "libsndfile and its codecs (relocated data)"
      if (path ~ /libX|libxcb|cairo|pixman|freetype|fontconfig|png|expat/) return "X11, cairo, fonts (relocated data)"
      if (path ~ /glib|gio|gobject|gmodule|gmime|gpgme|assuan|gpg-error|json-glib|ffi|mount|blkid|selinux|pcre/)
        return "GLib, GIO, GMime (relocated data)"
      if (path ~ /\/Pelk$/) return "Pelk itself (relocated data)"
      return "other libraries (relocated data)"
    }
    /^[0-9a-f]+-[0-9a-f]+ / { path = NF >= 6 ? $6 : "" }
    /^Size:/ { name = kind(path, $2 * 1024) }
    /^Private_Dirty:/ { kib[name] += $2 }
    END { for (name in kib) if (kib[name] > 0) printf "%8d  %s\n", kib[name], name }
  ' "/proc/$1/smaps" | sort -rn
}

if [[ ${1:-} == --inner ]]; then
  build=$2 runs=$3 idle=$4
  config=$(mktemp -d /tmp/pelk-startup-XXXXXX)
  trap 'rm -rf "$config"' EXIT
  export PATH=$build/platform/tools:$PATH
  pelk=$build/app/Pelk probe=$build/bench/startup/pelk-first-frame
  quit="pelk-send application/x-vnd.QRV-Pelk B_QUIT_REQUESTED"

  echo "== First frame, 10 mailboxes, $runs runs each" >&2
  mkdir "$config/ten" "$config/none"
  XDG_CONFIG_HOME=$config/ten "$build/bench/startup/pelk-write-settings" "$addr" 10
  # Pelk saves the same ten mailboxes as it quits: every run starts on them.
  read -r pelk_mapped pelk_drawn < <(
    XDG_CONFIG_HOME=$config/ten "$probe" --runs "$runs" --pelk --quit "$quit" Pelk "$pelk" 2>/dev/null)
  read -r peer_mapped peer_drawn < <(
    "$probe" --runs "$runs" peer xbiff -title peer -file /dev/null 2>/dev/null)

  echo "== Idle, no mailbox: memory at 30 s, then $idle s" >&2
  export XDG_CONFIG_HOME=$config/none
  "$pelk" >/dev/null 2>&1 &
  pelk_pid=$!
  xbiff -title peer -file /dev/null 2>/dev/null &
  peer_pid=$!
  xdotool search --sync --onlyvisible --name "^Pelk$" >/dev/null
  xdotool search --sync --onlyvisible --name '^peer$' >/dev/null
  sleep 30
  private() { awk '/^Private_Dirty:/ { print $2 }' "/proc/$1/smaps_rollup"; }
  pelk_private=$(private $pelk_pid) peer_private=$(private $peer_pid)
  breakdown=$(where_it_goes $pelk_pid)
  pelk_threads=$(ls /proc/$pelk_pid/task | wc -l)
  # utime + stime, in clock ticks (fields 14 and 15; the name has no blanks).
  cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches:/ { n += $2 } END { print n }'; }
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
  row() { printf '%-46s %10s %10s %8s %12s\n' "$@"; }
  printf '\n'
  row "measure" "Pelk" "xbiff" "ratio" "goal"
  row "start to window mapped, ms (median)" "$pelk_mapped" "$peer_mapped" \
    "$(ratio "$pelk_mapped" "$peer_mapped")" "-"
  row "start to first frame, ms (median)" "$pelk_drawn" "$peer_drawn" \
    "$(ratio "$pelk_drawn" "$peer_drawn")" "<= 150 ms"
  row "private memory idle at 30 s, KiB" "$pelk_private" "$peer_private" \
    "$(ratio "$pelk_private" "$peer_private")" "ratio <= 3"
  row "CPU time over $idle s idle, ms" "$pelk_cpu" "$peer_cpu" "-" "-"
  row "context switches over $idle s idle" "$pelk_sw" "$peer_sw" "-" "-"
  row "threads when idle" "$pelk_threads" "1" "-" "-"
  printf '\nWhere Pelk'"'"'s private memory went (KiB, Private_Dirty by mapping):\n%s\n' "$breakdown"
  exit 0
fi

build=${1:-/tmp/pelk-bench-build}
runs=${2:-15}
idle=${3:-60}
install_tool xbiff x11-apps
need_dovecot xbiff xdotool
build_bench "$build" Pelk pelk-send pelk-first-frame pelk-write-settings
start_dovecot "$addr" 110 </dev/null
add_users 10 10
# The keyring wrapper first: it clears DISPLAY for its own session.
"$root/tests/fixtures/with-keyring.sh" "$root/tests/fixtures/with-xvfb.sh" \
  bash "$0" --inner "$build" "$runs" "$idle"
