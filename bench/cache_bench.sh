#!/usr/bin/env bash
# Rescan benchmark of the checksum cache: on the library and photo trees
# (bench/make_library_tree.sh, bench/make_photo_tree.sh), a tree of many small files
# (bench/make_small_tree.sh, `small`) and /usr (`usr`), times a first scan with an empty cache
# folder, a rescan of the unchanged tree (`vevizodav-scan DIR`, the cache filled by a first
# scan) and a listing-only walk of the same tree (`find DIR -printf` with each file's size,
# inode and times: a stat of every file, nothing read), both warm and with the page cache
# dropped before each run; and counts the bytes the first scan and the rescan read through
# read calls (rchar of /proc/PID/io, the page cache's bytes included) and, cold, from the disk
# (%I of /usr/bin/time). Also the same for `--read-all`.
#
# usage: bench/cache_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan (default build/release)
#   WORK_DIR   where the trees are made (kept for later runs), default /tmp/vz-scan-bench
#   TREES="…"  which trees (default "library photo"; also "small" and "usr")
#   MODES="…"  which scans (default "size-first read-all")
#   REPS=N     timed rounds of each command (default 5); the best of each is compared
#   SCALE=F    make the trees F times as large in files (smoke tests)
#   SMALL_FOLDERS=N  folders of 200 files in the small tree (default 1500: 300,000 files)
# Dropping the page cache needs root; without it the cold rows are left out.
set -euo pipefail

build=${1:-build/release}
work=${2:-/tmp/vz-scan-bench}
trees=${TREES:-library photo}
modes=${MODES:-size-first read-all}
smallFolders=${SMALL_FOLDERS:-1500}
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

# The folder of a tree, made unless it is there.
make_tree() {
    case $1 in
    usr) echo /usr ;;
    small)
        local dir=$work/small-$smallFolders
        [ -f "$dir/.complete" ] || "$here/make_small_tree.sh" "$dir" "$smallFolders" 400 42 >&2
        echo "$dir" ;;
    *)
        if ! [ -f "$work/$1/.complete" ] || ! [ -f "$work/$1/.scale-$scale" ]; then
            mkdir -p "$work"
            SCALE=$scale "$here/make_$1_tree.sh" "$work/$1" 42 >&2
        fi
        echo "$work/$1" ;;
    esac
}

drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }

# "seconds disk-bytes" of one run of the command, its output dropped.
measure() {
    /usr/bin/time -f '%e %I' -o "$scratch/time" "$@" >/dev/null
    awk '{ printf "%s %.0f", $1, $2 * 512 }' "$scratch/time"
}

# Bytes one run read through read calls: a shell's counters take in its children's once it
# has waited for them.
bytes_read() {
    sh -c '"$@" >/dev/null; grep ^rchar /proc/$$/io' sh "$@" | awk '{ print $2 }'
}

empty_cache() { rm -rf "$XDG_CACHE_HOME"; }
nothing() { :; }

# "seconds disk-bytes" of the fastest of REPS runs; `prepare` runs before each, and with
# `cold` the page cache is dropped after it.
best() {
    local mode=$1 prepare=$2 best="" line
    shift 2
    for _ in $(seq "$reps"); do
        $prepare
        [ "$mode" = cold ] && drop_cache
        line=$(measure "$@")
        best=$(printf '%s\n%s\n' "$best" "$line" | awk 'NF' | sort -n | head -1)
    done
    echo "$best"
}

printf '%-8s %-10s %-5s %8s %8s %8s %7s %9s %14s %12s %8s %12s %12s\n' tree scan cache first \
    listing rescan ratio "<=1.2x+.1" "first rchar" "rescan rchar" "rchar %" "first disk" \
    "rescan disk"
for name in $trees; do
    dir=$(make_tree "$name")
    for mode in $modes; do
        flag=
        [ "$mode" = read-all ] && flag=--read-all
        empty_cache
        first=$(bytes_read "$tool" $flag "$dir")
        again=$(bytes_read "$tool" $flag "$dir")
        for state in warm cold; do
            [ "$state" = cold ] && [ "$cold" = 0 ] && continue
            [ "$state" = warm ] && { find "$dir" -printf '%s %i %T@ %C@\n' >/dev/null; "$tool" $flag "$dir" >/dev/null; }
            read -r firstTime firstDisk <<<"$(best "$state" empty_cache "$tool" $flag "$dir")"
            "$tool" $flag "$dir" >/dev/null  # the cache filled again for the rescans
            read -r reference _ <<<"$(best "$state" nothing find "$dir" -printf '%s %i %T@ %C@\n')"
            read -r rescan rescanDisk <<<"$(best "$state" nothing "$tool" $flag "$dir")"
            echo "$name $mode $state $firstTime $reference $rescan $first $again" \
                "$firstDisk $rescanDisk" | awk '{
                ok = $6 <= 1.2 * $5 + 0.1 ? "yes" : "NO"
                printf "%-8s %-10s %-5s %7.2fs %7.2fs %7.2fs %6.2fx %9s %14.0f %12.0f %7.3f%% %12.0f %12.0f\n",
                    $1, $2, $3, $4, $5, $6, $6 / ($5 > 0 ? $5 : 0.01), ok, $7, $8,
                    100 * $8 / $7, $9, $10 }'
        done
    done
done
