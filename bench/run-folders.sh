#!/bin/bash
# Delivery into a folder other than the INBOX until the row shows it, with
# NOTIFY and without (bench/foldersBench.cpp): its own Dovecot, as the tests
# start it, whose capabilities the second half leaves NOTIFY out of.
#
#   [RUNS=N] bench/run-folders.sh [BUILD-DIR] [TICK-MS]      (as root)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
build=${1:-/tmp/pelk-bench-build}
need_dovecot doveadm
build_bench "$build" pelk-folders-bench
"$build/bench/pelk-folders-bench" "${RUNS:-20}" "${2:-1000}"
