#!/bin/bash
# Saving and loading the settings of 1,000 mailboxes (COUNT), with a real
# keyring (gnome-keyring in a private session) and without one (no session
# bus: the passwords stay in memory), RUNS times each (default 5), medians:
#
# - the first save, which stores every password (goal: 2 s with a keyring);
# - the same save again, nothing changed: with a keyring it asks the
#   keyring nothing (goal: at most 2x the save without a keyring);
# - the load of the list, the keyring read with one search (goal: 300 ms).
#
#   bench/run-settings.sh [BUILD-DIR] [COUNT] [RUNS]
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build=${1:-/tmp/pelk-bench-build}
count=${2:-1000}
runs=${3:-5}

build_bench "$build" pelk-settings-bench

# run MODE...: one line of four numbers per run.
run() {
  for ((i = 0; i < runs; i++)); do
    config=$(mktemp -d /tmp/pelk-settings-bench-XXXXXX)
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$config" PELK_DISPLAY=headless \
      "$root/tests/fixtures/with-keyring.sh" "$@" "$build/bench/pelk-settings-bench" "$count" \
      2>&1 >/dev/null | tail -1
    rm -rf "$config"
  done
}

# column_median COLUMN < lines
column_median() { awk -v c="$1" '{ print $c }' | median; }

keyring=$(run)
memory=$(run --no-bus)
printf '%s\n' "$keyring" "$memory" >&2

echo "Settings of $count mailboxes, medians of $runs runs (ms):"
printf '%-28s %12s %12s %8s  %s\n' "" "keyring" "no keyring" "ratio" "goal"
for column in 1 2 3; do
  name=$(sed -n "${column}p" <<<$'first save\nsecond save, unchanged\nload')
  goal=$(sed -n "${column}p" <<<$'keyring <= 2000 ms\nratio <= 2.0\nkeyring <= 300 ms')
  k=$(column_median "$column" <<<"$keyring")
  m=$(column_median "$column" <<<"$memory")
  printf '%-28s %12s %12s %8s  %s\n' "$name" "$k" "$m" "$(awk -v k="$k" -v m="$m" 'BEGIN { printf "%.1f", (m > 0 ? k / m : 0) }')" "$goal"
done
echo "passwords loaded: $(column_median 4 <<<"$keyring") (keyring), $(column_median 4 <<<"$memory") (no keyring)"
