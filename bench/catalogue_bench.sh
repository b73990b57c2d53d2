#!/usr/bin/env bash
# Writing a catalogue against sha256sum of the same files: a tree of random files, each
# command timed over it in one run, warm and (as root) with the page cache dropped first.
# The catalogue is made afresh for each run, so every file is read.
#
# usage: bench/catalogue_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan (default build/release)
#   WORK_DIR   where the tree is made (kept for later runs), default /tmp/vz-catalogue-bench
#   FILES=N    files in the tree (default 400), SIZE_MB=M each (default 2)
#   REPS=N     timed rounds of each command (default 3); the best of each is compared
set -euo pipefail

build=${1:-build/release}
work=${2:-/tmp/vz-catalogue-bench}
files=${FILES:-400}
size=${SIZE_MB:-2}
reps=${REPS:-3}
tool=$build/vevizodav-scan
[ -x "$tool" ] || { echo "no scan tool at $tool" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME=$scratch/cache

tree=$work/tree-$files-$size
if [ ! -f "$tree/.complete" ]; then
    mkdir -p "$tree/a" "$tree/b"
    for ((k = 0; k < files; k++)); do
        head -c $((size * 1048576)) /dev/urandom >"$tree/$((k % 2 == 0 ? 0 : 1))-$k.bin"
    done
    touch "$tree/.complete"
fi

drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }

# Seconds of the best of $reps runs of "$@".
best() {
    local cold=$1 best=""
    shift
    for ((r = 0; r < reps; r++)); do
        rm -f "$scratch/bench.cat"
        [ "$cold" = 1 ] && drop_cache
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        best=$(echo "$start $end ${best:-1e9}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
    done
    echo "$best"
}

sums() { find "$tree" -type f -name '*.bin' -print0 | xargs -0 sha256sum; }

modes=(0)
[ -w /proc/sys/vm/drop_caches ] && modes+=(1)
printf '%-6s %12s %12s %7s\n' cache sha256sum catalogue ratio
for cold in "${modes[@]}"; do
    s=$(best "$cold" sums)
    c=$(best "$cold" "$tool" --catalog "$scratch/bench.cat" "$tree")
    printf '%-6s %11.2fs %11.2fs %7.2f\n' "$([ "$cold" = 1 ] && echo cold || echo warm)" \
        "$s" "$c" "$(echo "$c $s" | awk '{print $1 / $2}')"
done
