#!/usr/bin/env bash
# What the window costs on top of the search, in the same run:
#  1. a scan of about 100,000 small files through the main window (offscreen) against the same
#     scan through vevizodav-scan, both with a warm cache; target at most 1.3x;
#  2. grouping 200,000 result rows into the window's list against the headless grouping;
#     target at most 2x;
#  3. Check All on those 200,000 rows and the status bar's counts following it; target under
#     50 ms for the update;
#  4. the longest the window's event loop went unserved while it scanned a large tree of
#     BIG_FOLDERS x 200 small files (default 1000: 200,000 files; 5000 makes 1,000,000);
#     target at most 50 ms;
#  5. the same while it deleted the checked files of REMOVE_FILES files, every content twice
#     (default 210,000 files: 105,000 checked by Smart Select), made anew for each run;
#     target at most 50 ms.
#
# usage: bench/window_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan and bench/window_bench (default build/release)
#   WORK_DIR   where the tree is made (kept for later runs), default /tmp/vz-window-bench
#   REPS=N     timed repetitions of each scan (default 5); the best of each is compared
#   BIG_TREE=DIR  a tree already made for 4, instead of the BIG_FOLDERS one
#   BEFORE=DIR    another build's directory: 4 and 5 run with its window_bench too, first
#   LATENCY_ONLY=1  runs 4 and 5 alone
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-window-bench}
reps=${REPS:-5}
tool=$build/vevizodav-scan
window=$build/bench/window_bench
tree=$work/small
big_folders=${BIG_FOLDERS:-1000}
big=${BIG_TREE:-$work/big$big_folders}
remove_files=${REMOVE_FILES:-210000}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

require_built "build vevizodav-scan and window_bench" "$tool" "$window"

# 100,000 files of 100 bytes to 4 KiB in 500 folders; every 20th file repeats an earlier one.
make_tree() {
    [ -f "$tree/.complete" ] || "$(dirname "$0")/make_small_tree.sh" "$tree" 500 3996 7
}

# The window's own figure: from the click on "Scan Start" to its return, start-up left out.
window_seconds() {
    "$window" scan "$tree" 2>/dev/null | awk '/^window scan/ { print $3 }'
}

# REMOVE_FILES files of a few bytes, 1000 to a folder, every content twice.
make_pairs() {
    rm -rf "$1" && mkdir -p "$1"
    perl -e 'my ($r, $n) = @ARGV;
        for my $d (0 .. $n / 1000 - 1) { mkdir "$r/d$d" or die;
            for my $f (0 .. 999) { my $i = $d * 1000 + $f;
                open(my $o, ">", "$r/d$d/f$f") or die; print $o "pair " . int($i / 2); close $o; } }' \
        "$1" "$remove_files"
}

# The longest unserved events of one build: while it scans the big tree, then while it
# deletes the checked files of a fresh tree of pairs.
latency() {
    local label=$1 bench=$2
    "$bench" scan "$big" 2>/dev/null | awk -v n="$(find "$big" -type f | wc -l)" -v l="$label" \
        '/^window scan/ { printf "%swindow scan of %d files: %s\n", l, n, $0 }'
    make_pairs "$work/pairs"
    "$bench" remove "$work/pairs" 2>/dev/null | awk -v l="$label" '/^window removal/ { print l $0 }'
    rm -rf "$work/pairs"
}

mkdir -p "$work"
[ -f "$big/.complete" ] || "$(dirname "$0")/make_small_tree.sh" "$big" "$big_folders" 3996 7
if [ -z "${LATENCY_ONLY:-}" ]; then
    make_tree
    "$tool" "$tree" >/dev/null
    "$window" scan "$tree" >/dev/null 2>&1
    best_tool="" best_window=""
    for ((i = 0; i < reps; i++)); do
        best_tool=$(min "$(seconds_of "$tool" "$tree")" "$best_tool")
        best_window=$(min "$(window_seconds)" "$best_window")
    done
    awk -v t="$best_tool" -v w="$best_window" -v n="$reps" -v files="$(find "$tree" -name '*.dat' | wc -l)" \
        'BEGIN { printf "scan %d files, best of %d: vevizodav-scan %.3f s, window %.3f s, ratio %.2fx\n",
                 files, n, t, w, w / t }'
    "$window" group 200000 "$reps" 2>/dev/null
    "$window" counts 200000 "$reps" 2>/dev/null
fi
echo "load: $(uptime | sed 's/.*load average: //')"
if [ -n "${BEFORE:-}" ]; then
    require_built "build window_bench in BEFORE" "$BEFORE/bench/window_bench"
    latency "before: " "$BEFORE/bench/window_bench"
    latency "after: " "$window"
else
    latency "" "$window"
fi
echo "load: $(uptime | sed 's/.*load average: //')"
