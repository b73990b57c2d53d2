#!/usr/bin/env bash
# Removal benchmark: `vevizodav-remove LIST` removing checked small files, each set aside, read
# and compared with its kept copy first, against `xargs rm` of the same paths; and
# `vevizodav-remove --trash LIST` against a plain `mv` of the same files into the trash's
# files/ folder. In the same run, warm cache; the tree is made anew before every timed command
# (not timed), so each command meets the same files.
#
# usage: bench/remove_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan and vevizodav-remove (default build/release)
#   WORK_DIR   scratch folder, default /tmp/vz-remove-bench; it holds the home trash and the
#              journal too (HOME, XDG_DATA_HOME and XDG_STATE_HOME point into it)
#   PAIRS=N    checked files, each with its kept copy (default 200000)
#   LAYOUTS="1 100"
#              the folder counts to run: the pairs spread over N folders on each side, each
#              copy in another folder than its kept file's, so that a removal in group order
#              would change folder at almost every file
#   REPS=N     timed runs of each command (default 1); the best of each is compared
#   TRASH=0    leave out the trash rows
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-remove-bench}
reps=${REPS:-1}
pairs=${PAIRS:-200000}
layouts=${LAYOUTS:-"1 100"}
with_trash=${TRASH:-1}
require_built "build the release preset first" "$build/vevizodav-scan" "$build/vevizodav-remove"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state"
trash="$XDG_DATA_HOME/Trash"

# Pairs of files of 1 to 8 KiB: the first of each pair under kept/, the copy under copies/ (in
# folders d0, d1, ... when there are more than one, the copy's folder scattered from the kept
# one's). The home, its trash and its journals are made empty again too.
make_pairs() {
    rm -rf "$work/tree" "$work/home"
    mkdir -p "$work/tree/kept" "$work/tree/copies" "$trash/files" "$trash/info" "$XDG_STATE_HOME"
    perl -e 'my ($root, $n, $f) = @ARGV; srand(7);
        my @sub = map { $f > 1 ? "/d$_" : "" } 0 .. $f - 1;
        for my $d (@sub) { mkdir "$root/kept$d"; mkdir "$root/copies$d"; }
        for my $k (0 .. $n - 1) {
            my $content = pack("N", $k) . ("x" x (1024 + int(rand(7168))));
            for my $dir ("kept" . $sub[$k % $f], "copies" . $sub[($k * 37 + 11) % $f]) {
                open(my $o, ">", "$root/$dir/f$k") or die; print $o $content; close $o; } }' \
        "$work/tree" "$pairs" "$1"
    sync
}

# The scanner's list with exactly the copies checked, whatever order the groups come in, and
# the checked paths NUL-separated, for xargs.
make_list() {
    "$build/vevizodav-scan" "$work/tree" |
        awk -F'\t' 'BEGIN { OFS = "\t" } { $2 = ($6 ~ /\/copies\//) ? 1 : 0; print }' >"$work/list"
    awk -F'\t' '$2 == 1 { printf "%s%s%c", $6, $7, 0 }' "$work/list" >"$work/paths"
}

remove_verified() { "$build/vevizodav-remove" "$work/list" >"$work/removed"; }
trash_verified() { "$build/vevizodav-remove" --trash "$work/list" >"$work/removed"; }
plain_rm() { xargs -0 rm -f -- <"$work/paths"; }
plain_mv() { xargs -0 mv -t "$trash/files" -- <"$work/paths"; }

no_copies_left() {
    [ -z "$(find "$work/tree/copies" -type f -print -quit)" ] ||
        { echo "copies left after $1: $(grep -vc '^removed\|^trashed' "$work/removed")" >&2; exit 1; }
}

# Best seconds of `REPS` runs of a command, each on a fresh tree.
best_of() {
    local folders=$1 command=$2 best="" i
    for ((i = 0; i < reps; i++)); do
        make_pairs "$folders"
        best=$(min "$(seconds_of "$command")" "$best")
        no_copies_left "$command"
    done
    echo "$best"
}

for folders in $layouts; do
    make_pairs "$folders"
    make_list
    verified=$(best_of "$folders" remove_verified)
    rm_time=$(best_of "$folders" plain_rm)
    awk -v v="$verified" -v p="$rm_time" -v n="$pairs" -v f="$folders" 'BEGIN {
        printf "%d checked files in %d folders: vevizodav-remove %.2f s | xargs rm %.2f s | ratio %.2fx\n",
               n, f, v, p, v / p }'
    [ "$with_trash" = 1 ] || continue
    trashed=$(best_of "$folders" trash_verified)
    mv_time=$(best_of "$folders" plain_mv)
    awk -v v="$trashed" -v p="$mv_time" -v n="$pairs" -v f="$folders" 'BEGIN {
        printf "%d checked files in %d folders: vevizodav-remove --trash %.2f s | xargs mv -t TRASH/files %.2f s | ratio %.2fx\n",
               n, f, v, p, v / p }'
done
