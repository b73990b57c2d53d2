#!/usr/bin/env bash
# Removal benchmark: `vevizodav-remove LIST` removing 10,000 checked small files, each read and
# compared with its kept copy first, against plain unlinking of the same files
# (`find DIR -type f -delete`), in the same run, warm cache. The tree is made anew before
# every run (not timed).
#
# usage: bench/remove_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan and vevizodav-remove (default build/release)
#   WORK_DIR   scratch folder, default /tmp/vz-remove-bench
#   REPS=N     timed runs of each (default 3); the best of each is compared
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-remove-bench}
reps=${REPS:-3}
pairs=${PAIRS:-10000}

# 10,000 pairs of files of 1 to 8 KiB: the first of each pair in kept/, the copy in copies/.
make_pairs() {
    rm -rf "$work/tree" && mkdir -p "$work/tree/kept" "$work/tree/copies"
    perl -e 'my ($root, $n) = @ARGV; srand(7);
        for my $k (0 .. $n - 1) {
            my $content = pack("N", $k) . ("x" x (1024 + int(rand(7168))));
            for my $dir ("kept", "copies") {
                open(my $o, ">", "$root/$dir/f$k") or die; print $o $content; close $o; } }' \
        "$work/tree" "$pairs"
}

# The scanner's list with exactly the copies checked, whatever order the groups come in.
make_list() {
    "$build/vevizodav-scan" "$work/tree" |
        awk -F'\t' 'BEGIN { OFS = "\t" } { $2 = ($6 ~ /\/copies\/$/) ? 1 : 0; print }' >"$work/list"
}

remove_verified() { "$build/vevizodav-remove" "$work/list"; }
plain_unlink() { find "$work/tree/copies" -type f -delete; }

best_verified="" best_plain=""
for ((i = 0; i < reps; i++)); do
    make_pairs && make_list && sync
    best_verified=$(min "$(seconds_of remove_verified)" "$best_verified")
    [ -z "$(ls "$work/tree/copies")" ] || { echo "copies left after vevizodav-remove" >&2; exit 1; }
    make_pairs && sync
    best_plain=$(min "$(seconds_of plain_unlink)" "$best_plain")
done
awk -v v="$best_verified" -v p="$best_plain" -v n="$pairs" 'BEGIN {
    printf "%d checked files: vevizodav-remove %.3f s | plain unlink %.3f s | ratio %.2fx\n",
           n, v, p, v / p }'
