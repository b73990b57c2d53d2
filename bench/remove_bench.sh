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
#   FOLDERS=N  spread the pairs over N folders on each side (default 1), each copy in another
#              folder than its kept file's, so that a removal in group order would change
#              folder at almost every file; the folder changes of the removal are counted
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-remove-bench}
reps=${REPS:-3}
pairs=${PAIRS:-10000}
folders=${FOLDERS:-1}

# 10,000 pairs of files of 1 to 8 KiB: the first of each pair under kept/, the copy under
# copies/ (in folders d0, d1, ... when FOLDERS > 1, the copy's folder scattered from the kept one's).
make_pairs() {
    rm -rf "$work/tree" && mkdir -p "$work/tree/kept" "$work/tree/copies"
    perl -e 'my ($root, $n, $f) = @ARGV; srand(7);
        my @sub = map { $f > 1 ? "/d$_" : "" } 0 .. $f - 1;
        for my $d (@sub) { mkdir "$root/kept$d"; mkdir "$root/copies$d"; }
        for my $k (0 .. $n - 1) {
            my $content = pack("N", $k) . ("x" x (1024 + int(rand(7168))));
            for my $dir ("kept" . $sub[$k % $f], "copies" . $sub[($k * 37 + 11) % $f]) {
                open(my $o, ">", "$root/$dir/f$k") or die; print $o $content; close $o; } }' \
        "$work/tree" "$pairs" "$folders"
}

# The scanner's list with exactly the copies checked, whatever order the groups come in.
make_list() {
    "$build/vevizodav-scan" "$work/tree" |
        awk -F'\t' 'BEGIN { OFS = "\t" } { $2 = ($6 ~ /\/copies\//) ? 1 : 0; print }' >"$work/list"
}

remove_verified() { "$build/vevizodav-remove" "$work/list" >"$work/removed"; }
plain_unlink() { find "$work/tree/copies" -type f -delete; }

# Removals whose folder differs from the one removed in just before.
folder_changes() {
    awk -F'\t' '$1 == "removed" { d = $2; sub(/\/[^\/]*$/, "", d); if (NR > 1 && d != last) n++; last = d }
                END { print n + 0 }' "$work/removed"
}

best_verified="" best_plain=""
for ((i = 0; i < reps; i++)); do
    make_pairs && make_list && sync
    best_verified=$(min "$(seconds_of remove_verified)" "$best_verified")
    [ -z "$(find "$work/tree/copies" -type f)" ] ||
        { echo "copies left after vevizodav-remove" >&2; exit 1; }
    changes=$(folder_changes)
    make_pairs && sync
    best_plain=$(min "$(seconds_of plain_unlink)" "$best_plain")
done
awk -v v="$best_verified" -v p="$best_plain" -v n="$pairs" -v f="$folders" -v c="$changes" 'BEGIN {
    printf "%d checked files in %d folders: vevizodav-remove %.3f s (%d folder changes) | plain unlink %.3f s | ratio %.2fx\n",
           n, f, v, c, p, v / p }'
