#!/bin/bash
# Where the keyring's time goes (pelk-keyring-bench): the key store's first
# save and load of COUNT passwords (default 1,000) beside what one
# CreateItem costs gnome-keyring alone (file-backed and in memory, SINGLES
# of each, default 50) and the bare D-Bus calls a load is made of, in one
# private gnome-keyring session.
#
#   bench/run-keyring.sh [BUILD-DIR] [COUNT] [SINGLES]
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build=${1:-/tmp/pelk-bench-build}
count=${2:-1000}
singles=${3:-50}

build_bench "$build" pelk-keyring-bench
env -u DISPLAY -u WAYLAND_DISPLAY "$root/tests/fixtures/with-keyring.sh" \
  "$build/bench/pelk-keyring-bench" "$count" "$singles" 2> >(grep -v 'Failed to set fd limit' >&2)
