#!/usr/bin/env bash
# Ten warm runs of a large tree of tiny files, the tool before a change and after it taking
# turns: the spread between the fastest and the slowest run of each (target at most 1.3x). A
# warm scan taken for cold grows to the many-thread mode part-way and shows as a slow run.
#
# usage: bench/warm_spread_bench.sh BEFORE_TOOL AFTER_TOOL [WORK_DIR]
#   WORK_DIR   where the tree is made (kept for later runs), default /tmp/vz-spread-bench
#   FOLDERS=N  folders of 200 files (default 5000: 1,000,000 files; 1000 makes 200,000)
#   RUNS=N     runs of each tool (default 10)
# Both run with --no-cache, so the checksum cache plays no part.
set -euo pipefail
here=$(dirname "$0")
source "$here/timing.sh"

before=$1 after=$2
work=${3:-/tmp/vz-spread-bench}
folders=${FOLDERS:-5000}
runs=${RUNS:-10}
tree=$work/tiny-$folders
require_built "give two built vevizodav-scan" "$before" "$after"

if [ ! -f "$tree/.complete" ]; then
    mkdir -p "$work"
    "$here/make_small_tree.sh" "$tree" "$folders" 50 7
    touch "$tree/.complete"
fi
"$before" --no-cache "$tree" >/dev/null  # warms the page cache for both
times_before=() times_after=()
for ((k = 0; k < runs; ++k)); do
    times_before+=("$(seconds_of "$before" --no-cache "$tree")")
    times_after+=("$(seconds_of "$after" --no-cache "$tree")")
done
echo "load: $(uptime | sed 's/.*load average: //')"
echo "tree: $((folders * 200)) files, $runs warm runs of each, alternating"
for side in before after; do
    declare -n all="times_$side"
    printf '%s\n' "${all[@]}" | sort -n | awk -v side="$side" '
        { t[NR] = $1 }
        END { printf "%-6s fastest %.3f s, slowest %.3f s, spread %.2fx (target at most 1.3x);", side, t[1], t[NR], t[NR] / t[1]
              slow = 0; for (i = 1; i <= NR; i++) if (t[i] > 1.3 * t[1]) slow++
              printf " %d of %d runs over 1.3x the fastest\n", slow, NR }'
done
