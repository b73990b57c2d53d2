#!/usr/bin/env bash
# Folder-group cost: times and peak memory of `vevizodav-scan --folders DIR` beside the plain
# `vevizodav-scan DIR` on a tree of FOLDERS folders of FILES files, each folder a copy of
# another (bench/make_folder_tree.py); the difference is what the folder groups cost, the
# walk's count of each folder's files included. Best of REPS runs each, warm cache.
#   bench/folders_bench.sh [BUILD_DIR] [WORK_DIR]
#   FOLDERS (default 100000), FILES per folder (default 10), REPS (default 3)
set -euo pipefail
build=${1:-build/release}
work=${2:-/tmp/vz-folders-bench}
folders=${FOLDERS:-100000} files=${FILES:-10} reps=${REPS:-3}
tool=$build/vevizodav-scan
[ -x "$tool" ] || { echo "no scan tool at $tool" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
tree=$work/tree-$folders-$files
if [ ! -d "$tree" ]; then
    echo "making $tree ..." >&2
    python3 "$(dirname "$0")/make_folder_tree.py" "$tree" "$folders" "$files"
fi
export XDG_CACHE_HOME=$work/cache

# Prints "SECONDS KILOBYTES" of the best run (least time; its peak resident memory).
best() {
    local best_t="" best_m=""
    for _ in $(seq "$reps"); do
        read -r t m < <(/usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1)
        if [ -z "$best_t" ] || awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t best_m=$m; fi
    done
    echo "$best_t $best_m"
}

"$tool" --no-cache "$tree" >/dev/null  # warm the page cache
read -r scan_t scan_m < <(best "$tool" --no-cache "$tree")
read -r fold_t fold_m < <(best "$tool" --no-cache --folders "$tree")
groups=$("$tool" --no-cache --folders "$tree" | cut -f1 | sort -u | wc -l)
echo "tree: $folders folders of $files files ($((folders * files)) files), $groups folder groups"
echo "scan:           ${scan_t} s, ${scan_m} KB"
echo "scan --folders: ${fold_t} s, ${fold_m} KB"
awk -v a="$scan_t" -v b="$fold_t" -v m="$scan_m" -v n="$fold_m" 'BEGIN {
    printf "folder groups:  %+.1f%% time, %+.1f%% memory\n", (b - a) * 100 / a, (n - m) * 100 / m }'
