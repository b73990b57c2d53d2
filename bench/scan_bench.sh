#!/usr/bin/env bash
# Whole-scan benchmark: times `vevizodav-scan DIR` against plainly reading every file of the
# same tree (`find DIR -type f -exec cat {} +`), both with a warm cache, in the same run.
#
# usage: bench/scan_bench.sh [SCAN_TOOL] [WORK_DIR]
#   SCAN_TOOL  defaults to build/release/vevizodav-scan
#   WORK_DIR   where the trees are made (kept for later runs), defaults to /tmp/vz-scan-bench
#   REPS=N     timed repetitions of each command (default 5); the best of each is compared
set -euo pipefail
source "$(dirname "$0")/timing.sh"

tool=${1:-build/release/vevizodav-scan}
work=${2:-/tmp/vz-scan-bench}
reps=${REPS:-5}
large=$work/large
small=$work/small

[ -x "$tool" ] || { echo "no scan tool at $tool (build the vevizodav-scan target)" >&2; exit 2; }

# About 1.9 GiB: ten files of 50 to 200 MiB, six of them copied once more.
make_large_tree() {
    [ -f "$large/.complete" ] && return
    rm -rf "$large" && mkdir -p "$large/copies"
    local mib
    for mib in 50 75 100 125 150 175 200 64 96 128; do
        head -c "$((mib * 1048576))" /dev/urandom >"$large/file-$mib.bin"
    done
    for mib in 50 100 150 200 128 96; do
        cp "$large/file-$mib.bin" "$large/copies/copy-$mib.bin"
    done
    touch "$large/.complete"
}

# 50,000 files of 100 bytes to 8 KiB in 250 folders; every 20th file repeats an earlier one.
make_small_tree() {
    [ -f "$small/.complete" ] || "$(dirname "$0")/make_small_tree.sh" "$small" 250 8092 42
}

read_all() { find "$1" -type f -exec cat {} + ; }
scan() { "$tool" "$1"; }

# Best of REPS runs of each command, alternating them so that both meet the same machine state.
compare() {
    local name=$1 dir=$2 best_scan="" best_read=""
    read_all "$dir" >/dev/null
    scan "$dir" >/dev/null
    for ((i = 0; i < reps; i++)); do
        best_scan=$(min "$(seconds_of scan "$dir")" "$best_scan")
        best_read=$(min "$(seconds_of read_all "$dir")" "$best_read")
    done
    awk -v n="$name" -v s="$best_scan" -v r="$best_read" -v files="$(find "$dir" -type f | wc -l)" \
        'BEGIN { printf "%-12s %6d files  scan %.3f s  read %.3f s  ratio %.2fx\n", n, files, s, r, s / r }'
}

mkdir -p "$work"
make_large_tree
make_small_tree
echo "best of $reps runs, warm cache; ratio = vevizodav-scan time / find+cat time"
compare "large files" "$large"
compare "small files" "$small"
