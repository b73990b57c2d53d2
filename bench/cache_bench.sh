#!/usr/bin/env bash
# Rescan benchmark of the checksum cache: on the library and photo trees
# (bench/make_library_tree.sh, bench/make_photo_tree.sh), times a rescan of the unchanged tree
# (`vevizodav-scan DIR`, the cache filled by a first scan) against a listing-only walk of the
# same tree (`find DIR -printf` with each file's size, inode and times: a stat of every file,
# nothing read), both warm and with the page cache dropped before each run; and counts the
# bytes the first scan and the rescan read through read calls (rchar of /proc/PID/io, the page
# cache's bytes included). Also the same for `--read-all`.
#
# usage: bench/cache_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan (default build/release)
#   WORK_DIR   where the trees are made (kept for later runs), default /tmp/vz-scan-bench
#   TREES="…"  which trees (default "library photo")
#   REPS=N     timed rounds of each command (default 5); the best of each is compared
#   SCALE=F    make the trees F times as large in files (smoke tests)
# Dropping the page cache needs root; without it the cold rows are left out.
set -euo pipefail

build=${1:-build/release}
work=${2:-/tmp/vz-scan-bench}
trees=${TREES:-library photo}
reps=${REPS:-5}
scale=${SCALE:-1}
tool=$build/vevizodav-scan
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME=$scratch/cache  # never the user's own cache

[ -x "$tool" ] || { echo "no scan tool at $tool (build the vevizodav-scan target)" >&2; exit 2; }
cold=0
[ -w /proc/sys/vm/drop_caches ] && cold=1

make_tree() {
    [ -f "$work/$1/.complete" ] && [ -f "$work/$1/.scale-$scale" ] && return
    mkdir -p "$work"
    SCALE=$scale "$here/make_$1_tree.sh" "$work/$1" 42
}

drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }

# Seconds of one run of the command, its output dropped.
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    echo "$start $EPOCHREALTIME" | awk '{ printf "%.4f", $2 - $1 }'
}

# Bytes one run read through read calls: a shell's counters take in its children's once it
# has waited for them.
bytes_read() {
    sh -c '"$@" >/dev/null; grep ^rchar /proc/$$/io' sh "$@" | awk '{ print $2 }'
}

# The best of REPS runs; with `cold`, the page cache is dropped before each.
best() {
    local mode=$1 best="" t
    shift
    for _ in $(seq "$reps"); do
        [ "$mode" = cold ] && drop_cache
        t=$(seconds "$@")
        best=$(awk -v b="$best" -v t="$t" 'BEGIN { print (b == "" || t + 0 < b + 0) ? t : b }')
    done
    echo "$best"
}

listing() { find "$1" -printf '%s %i %T@ %C@\n'; }

printf '%-8s %-9s %-5s %9s %9s %7s %8s %12s %12s %8s\n' tree scan cache \
    listing rescan ratio "<=1.2x+.1" "first bytes" "rescan bytes" "read %"
for name in $trees; do
    make_tree "$name"
    dir=$work/$name
    for mode in "" --read-all; do
        rm -rf "$XDG_CACHE_HOME"
        first=$(bytes_read "$tool" $mode "$dir")
        again=$(bytes_read "$tool" $mode "$dir")
        for state in warm cold; do
            [ "$state" = cold ] && [ "$cold" = 0 ] && continue
            [ "$state" = warm ] && { listing "$dir" >/dev/null; "$tool" $mode "$dir" >/dev/null; }
            reference=$(best "$state" listing "$dir")
            rescan=$(best "$state" "$tool" $mode "$dir")
            echo "$name ${mode:-size-first} $state $reference $rescan $first $again" | awk '{
                ok = $5 <= 1.2 * $4 + 0.1 ? "yes" : "NO"
                printf "%-8s %-9s %-5s %8.3fs %8.3fs %6.2fx %8s %12d %12d %7.3f%%\n",
                    $1, $2, $3, $4, $5, $5 / $4, ok, $6, $7, 100 * $7 / $6 }'
        done
    done
done
