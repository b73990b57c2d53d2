#!/usr/bin/env bash
# Whole-scan benchmark: times `vevizodav-scan DIR` against its peers and references on the same
# trees, in the same run: `jdupes -r DIR` (the fastest peer measured), a one-thread reader
# taking the CRC-32 of every file (bench/read_crc.c) and `find DIR -type f -exec cat {} +`.
# Also peak memory on many tiny files, and the time to scan a pair of large sparse files.
#
# usage: bench/scan_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan and bench/read_crc (default build/release)
#   WORK_DIR   where the trees are made (kept for later runs), default /tmp/vz-scan-bench
#   REPS=N     timed repetitions of each command (default 5); the best of each is compared
#   COLD=1     drop the page cache before every run (needs root) instead of warming it
#   TREES="…"  which trees to time (default "large source small tiny sparse")
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-scan-bench}
reps=${REPS:-5}
trees=${TREES:-large source small tiny sparse}
tool=$build/vevizodav-scan
reader=$build/bench/read_crc
here=$(dirname "$0")

[ -x "$tool" ] || { echo "no scan tool at $tool (build the vevizodav-scan target)" >&2; exit 2; }
[ -x "$reader" ] || { echo "no $reader (build the read_crc target)" >&2; exit 2; }
command -v jdupes >/dev/null || { echo "jdupes is missing (apt-get install jdupes)" >&2; exit 2; }

# About 1.9 GiB: ten files of 50 to 200 MiB, six of them copied once more.
make_large_tree() {
    local large=$work/large mib
    [ -f "$large/.complete" ] && return
    rm -rf "$large" && mkdir -p "$large/copies"
    for mib in 50 75 100 125 150 175 200 64 96 128; do
        head -c "$((mib * 1048576))" /dev/urandom >"$large/file-$mib.bin"
    done
    for mib in 50 100 150 200 128 96; do
        cp "$large/file-$mib.bin" "$large/copies/copy-$mib.bin"
    done
    touch "$large/.complete"
}

make_trees() {
    mkdir -p "$work"
    make_large_tree
    # 50,000 files of 0 to 64 KiB in 13,500 folders; every 10th repeats an earlier one.
    [ -f "$work/source/.complete" ] || "$here/make_source_tree.sh" "$work/source" 50000 13500 42
    # 50,000 files of 100 bytes to 8 KiB in 250 folders; every 20th repeats an earlier one.
    [ -f "$work/small/.complete" ] || "$here/make_small_tree.sh" "$work/small" 250 8092 42
    make_tiny_tree
    make_sparse_pair
}

# 300,000 files of a few bytes in 300 folders, every content twice.
make_tiny_tree() {
    local tiny=$work/tiny
    [ -f "$tiny/.complete" ] && return
    rm -rf "$tiny" && mkdir -p "$tiny"
    perl -e 'my $r = shift;
        for my $d (0 .. 299) { mkdir "$r/d$d" or die;
            for my $f (0 .. 999) { my $n = $d * 1000 + $f;
                open(my $o, ">", "$r/d$d/f$f") or die; print $o "content " . int($n / 2); close $o; } }' \
        "$tiny"
    touch "$tiny/.complete"
}

# Two 64 GiB sparse files holding the same few blocks of data.
make_sparse_pair() {
    local sparse=$work/sparse
    [ -f "$sparse/.complete" ] && return
    rm -rf "$sparse" && mkdir -p "$sparse"
    truncate -s 64G "$sparse/a.img"
    local offset
    for offset in 0 17179869184 68719472640; do
        head -c 4096 /dev/urandom | dd of="$sparse/a.img" bs=4096 seek=$((offset / 4096)) \
            conv=notrunc status=none
    done
    cp --sparse=always "$sparse/a.img" "$sparse/b.img"
    touch "$sparse/.complete"
}

drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }
scan() { "$tool" "$1"; }
peer() { jdupes -r -q "$1"; }
one_thread_crc() { "$reader" "$1"; }
find_cat() { find "$1" -type f -exec cat {} +; }

best_of() {
    local dir=$1 best="" i
    shift
    [ "${COLD:-0}" = 1 ] || "$@" "$dir" >/dev/null
    for ((i = 0; i < reps; i++)); do
        [ "${COLD:-0}" = 1 ] && drop_cache
        best=$(min "$(seconds_of "$@" "$dir")" "$best")
    done
    echo "$best"
}

# Runs the commands in turn, REPS rounds, so that all meet the same machine state.
compare_times() {
    local name=$1 dir=$2 scan_s peer_s crc_s cat_s
    scan_s=$(best_of "$dir" scan)
    peer_s=$(best_of "$dir" peer)
    crc_s=$(best_of "$dir" one_thread_crc)
    cat_s=$(best_of "$dir" find_cat)
    awk -v n="$name" -v s="$scan_s" -v p="$peer_s" -v c="$crc_s" -v r="$cat_s" 'BEGIN {
        printf "%-8s scan %.3f s | jdupes %.3f s (%.2fx) | read+crc %.3f s (%.2fx) | find+cat %.3f s (%.2fx)\n",
               n, s, p, s / p, c, s / c, r, s / r }'
}

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

compare_memory() {
    local dir=$work/tiny scan_kib peer_kib
    scan_kib=$(peak_kib "$tool" "$dir")
    peer_kib=$(peak_kib jdupes -r -q "$dir")
    awk -v s="$scan_kib" -v p="$peer_kib" 'BEGIN {
        printf "tiny     peak memory: scan %d KiB | jdupes %d KiB (%.2fx); %.0f vs %.0f bytes per file\n",
               s, p, s / p, s * 1024 / 300000, p * 1024 / 300000 }'
}

sparse_time() {
    awk -v s="$(seconds_of scan "$work/sparse")" 'BEGIN {
        printf "sparse   two 64 GiB sparse files: scan %.3f s\n", s }'
}

make_trees
echo "best of $reps runs, $([ "${COLD:-0}" = 1 ] && echo cold || echo warm) cache; ratios = vevizodav-scan / other"
for tree in $trees; do
    case $tree in
        tiny) compare_times tiny "$work/tiny"; compare_memory ;;
        sparse) sparse_time ;;
        *) compare_times "$tree" "$work/$tree" ;;
    esac
done
