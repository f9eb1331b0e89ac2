#!/bin/bash
# The cost of a desktop notification (bench/notificationBench.cpp) in three
# sessions: a real dunst under Xvfb on a private bus, a private bus on which
# no notification service runs (none can be started), and no bus at all.
#
#   bench/run-notify.sh [BUILD-DIR] [COUNT]     (default build/release, 50)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/release}")
count=${2:-50}
bench=$build/bench/pelk-notify-bench
fixtures=$root/tests/fixtures

echo "| session            | hand-over    | settled      | notify-send  | settled / notify-send |"
echo "|--------------------|--------------|--------------|--------------|--------|"
"$fixtures/with-keyring.sh" --no-daemon "$fixtures/with-xvfb.sh" "$fixtures/with-dunst.sh" \
  "$bench" "dunst" "$count"
"$fixtures/with-keyring.sh" --no-daemon "$bench" "bus, no service" "$count"
"$fixtures/with-keyring.sh" --no-bus "$bench" "no bus" "$count"
