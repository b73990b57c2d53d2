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
#     target at most 50 ms.
#
# usage: bench/window_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan and bench/window_bench (default build/release)
#   WORK_DIR   where the tree is made (kept for later runs), default /tmp/vz-window-bench
#   REPS=N     timed repetitions of each scan (default 5); the best of each is compared
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-window-bench}
reps=${REPS:-5}
tool=$build/vevizodav-scan
window=$build/bench/window_bench
tree=$work/small
big_folders=${BIG_FOLDERS:-1000}
big=$work/big$big_folders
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

mkdir -p "$work"
make_tree
[ -f "$big/.complete" ] || "$(dirname "$0")/make_small_tree.sh" "$big" "$big_folders" 3996 7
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
"$window" scan "$big" 2>/dev/null | awk -v n="$((big_folders * 200))" \
    '/^window scan/ { printf "window scan of %d files: %s\n", n, $0 }'
