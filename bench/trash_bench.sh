#!/usr/bin/env bash
# Trash benchmark: `vevizodav-remove --trash LIST` moving 500,000 checked copies that share a
# few names (a, index.html, cover.jpg, IMG_0001.JPG) into one home trash, each compared with
# its kept copy first. The pace must not fall as the trash fills with entries of one name: the
# rate over the last tenth of the files against the rate over the first tenth, from the times
# the .trashinfo files were written (nanoseconds, one a file, in the order they were trashed).
#
# usage: bench/trash_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan and vevizodav-remove (default build/release)
#   WORK_DIR   scratch folder, default /tmp/vz-trash-bench; it holds the home trash too
#              (HOME and XDG_DATA_HOME point into it), so the trash is on its file system
#   FILES=N    checked copies to trash (default 500000)
#   KEPT=N     kept files of each name (default 1000); each copy has the bytes of one of them
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-trash-bench}
files=${FILES:-500000}
groups=${KEPT:-1000}
names=(a index.html cover.jpg IMG_0001.JPG)
require_built "build the release preset first" "$build/vevizodav-scan" "$build/vevizodav-remove"

# kept/gJ/NAME holds "NAME J"; copies/dK/NAME (as many folders as it takes to hold FILES
# files, each folder one file of every name) holds the bytes of kept/g(K mod GROUPS)/NAME.
make_tree() {
    rm -rf "$work/tree" "$work/home" && mkdir -p "$work/tree/kept" "$work/tree/copies" "$work/home/data"
    perl -e 'my ($root, $files, $groups, @names) = @ARGV;
        for my $j (0 .. $groups - 1) { mkdir "$root/kept/g$j";
            for my $n (@names) { open(my $o, ">", "$root/kept/g$j/$n") or die; print $o "$n $j\n"; close $o; } }
        my $made = 0;
        for (my $k = 0; $made < $files; $k++) { mkdir "$root/copies/d$k";
            for my $n (@names) { last if $made++ >= $files;
                open(my $o, ">", "$root/copies/d$k/$n") or die; print $o "$n " . ($k % $groups) . "\n"; close $o; } }' \
        "$work/tree" "$files" "$groups" "${names[@]}"
}

# The scanner's list with exactly the copies checked.
make_list() {
    "$build/vevizodav-scan" "$work/tree" |
        awk -F'\t' 'BEGIN { OFS = "\t" } { $2 = ($6 ~ /\/copies\//) ? 1 : 0; print }' >"$work/list"
}

trash_copies() {
    HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
        "$build/vevizodav-remove" --trash "$work/list" >"$work/trashed"
}

make_tree
make_list
sync
total=$(seconds_of trash_copies)
trash="$work/home/data/Trash"
[ -z "$(find "$work/tree/copies" -type f -print -quit)" ] ||
    { echo "copies left after vevizodav-remove --trash: $(grep -vc '^trashed' "$work/trashed")" >&2; exit 1; }
find "$trash/info" -name '*.trashinfo' -printf '%T@\n' | sort -n |
    awk -v total="$total" -v expected="$files" -v names="${#names[@]}" '{ t[NR] = $1 } END {
        n = NR; tenth = int(n / 10)
        if (n != expected) { printf "%d entries in the trash, %d expected\n", n, expected; exit 1 }
        first = tenth / (t[tenth + 1] - t[1]); last = tenth / (t[n] - t[n - tenth])
        printf "%d files of %d names trashed in %.1f s: first tenth %.0f files/s | last tenth %.0f files/s | last / first %.2fx\n",
               n, names, total, first, last, last / first }'
