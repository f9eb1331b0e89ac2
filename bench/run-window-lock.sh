#!/bin/bash
# The longest time the main window's lock is held at a time during a check
# of a 1,000,000-identifier POP3 mailbox (a scripted server's listing of
# 1,000,000 lines of 10-byte identifiers), now and at an older revision (by
# default the last one that compared and formatted the identifiers under
# the record's lock and read the sound file under the window's). Goal:
# never more than 20 ms.
#
#   bench/run-window-lock.sh [OLD-REVISION]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=${1:-afeff88}
build=/tmp/pelk-window-lock-bench-new
oldtree=/tmp/pelk-window-lock-bench-old
addr=127.0.7.3

die() { echo "run-window-lock.sh: $*" >&2; exit 1; }
if ss -Hltn "src $addr:110" | grep -q .; then die "$addr:110 is in use"; fi

# build SOURCE-DIR BUILD-DIR
build() {
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELK_BUILD_BENCH=ON \
    -DPELK_BUILD_TESTS=OFF -DPELK_SANITIZE= >"$2.configure.log" 2>&1 || { cat "$2.configure.log"; exit 1; }
  ninja -C "$2" -j4 pelk-window-lock-bench >/dev/null
}
echo "== Building pelk-window-lock-bench now and at $old (release)"
build "$root" "$build"
rm -rf "$oldtree" && mkdir -p "$oldtree/src"
git -C "$root" archive "$old" | tar -x -C "$oldtree/src"
# The benchmark itself is today's, built on the old revision's code.
cp "$root/bench/windowLockBench.cpp" "$oldtree/src/bench/"
echo 'add_executable(pelk-window-lock-bench windowLockBench.cpp)
target_link_libraries(pelk-window-lock-bench PRIVATE pelk_mail)' >>"$oldtree/src/bench/CMakeLists.txt"
build "$oldtree/src" "$oldtree/build"

dir=$(mktemp -d /tmp/pelk-window-lock-bench-XXXXXX)
server=
cleanup() {
  [[ -z $server ]] || kill "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
python3 "$root/bench/listing-server.py" "$addr" 1000000 10 >"$dir/server.log" &
server=$!
for ((i = 0; i < 200; i++)); do grep -q ready "$dir/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$dir/server.log" || die "the listing server did not start"

# The checks' cache files go to a folder of their own.
export XDG_CACHE_HOME=$dir/cache PELK_DISPLAY=headless
printf '%-8s %14s %14s %8s\n' revision "first ms" "later ms" counts
for row in "now:$build" "$old:$oldtree/build"; do
  IFS=: read -r name tree <<<"$row"
  read -r first later new total <<<"$("$tree/bench/pelk-window-lock-bench" $addr 3 2>&1 | tail -1)"
  printf '%-8s %14.2f %14.2f %8s\n' "$name" "$first" "$later" "$new/$total"
done
echo "(ms: the longest the window's lock was waited for and held at a time, during the"
echo " first check (every identifier new, the cache written) and the worst of 3 later ones)"
