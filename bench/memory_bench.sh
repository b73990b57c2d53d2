#!/usr/bin/env bash
# Peak memory of the window against the headless scan on the same tree, in the same run: the
# window showing about 1,000,000 duplicate rows should take at most 1.2x the peak of
# `vevizodav-scan`, and give the memory back when its list is emptied.
#
# usage: bench/memory_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan and bench/window_bench (default build/release)
#   WORK_DIR   where the tree is made (kept for later runs), default /tmp/vz-memory-bench
#   FILES=N    files in the tree, a multiple of 1000 (default 1000000; a tree of another
#              count is made anew); every content twice, so every file is a row
# Both run without the checksum cache, so neither reads nor fills one. The tree of a million
# files takes about two minutes to make.
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-memory-bench}
files=${FILES:-1000000}
tool=$build/vevizodav-scan
window=$build/bench/window_bench
tree=$work/million
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

require_built "build vevizodav-scan and window_bench" "$tool" "$window"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
[ $((files % 1000)) = 0 ] || { echo "FILES must be a multiple of 1000" >&2; exit 2; }

# FILES files of a few bytes, 1000 to a folder, every content twice.
make_tree() {
    [ -f "$tree/.complete" ] && [ -f "$tree/.files-$files" ] && return
    rm -rf "$tree" && mkdir -p "$tree"
    perl -e 'my ($r, $n) = @ARGV;
        for my $d (0 .. $n / 1000 - 1) { mkdir "$r/d$d" or die;
            for my $f (0 .. 999) { my $i = $d * 1000 + $f;
                open(my $o, ">", "$r/d$d/f$f") or die; print $o "content " . int($i / 2); close $o; } }' \
        "$tree" "$files"
    touch "$tree/.complete" "$tree/.files-$files"
}

mkdir -p "$work"
make_tree
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$tool" --no-cache "$tree" >/dev/null  # warms the page cache for both
rows=$(/usr/bin/time -o "$scratch/peak" -f %M "$tool" --no-cache "$tree" | wc -l)
headless=$(tail -n 1 "$scratch/peak")
line=$("$window" memory "$tree" 2>/dev/null | grep '^window memory')
echo "load: $(uptime | sed 's/.*load average: //')"
echo "vevizodav-scan --no-cache: $rows rows, peak $headless KiB"
echo "$line"
awk -v h="$headless" -v rows="$rows" -v line="$line" 'BEGIN {
    split(line, f, /[ ,]+/)  # window memory: N rows, start S KiB, peak P KiB, ... emptied E KiB
    for (i = 1; i <= length(f); i++) {
        if (f[i] == "start") start = f[i + 1]
        if (f[i] == "peak") peak = f[i + 1]
        if (f[i] == "scan") after = f[i + 1]
        if (f[i] == "emptied") emptied = f[i + 1]
    }
    printf "window peak / headless peak: %.2fx (target at most 1.2x); %.0f vs %.0f bytes a row\n",
           peak / h, peak * 1024 / rows, h * 1024 / rows
    printf "window after the scan %+d KiB over its start, list emptied %+d KiB over its start\n",
           after - start, emptied - start
}'
