#!/usr/bin/env bash
# What the checksum cache costs a scan, for one or more builds in the same run: the first scan
# filling an empty cache against the same scan with --no-cache (time and peak memory), the
# rescan with the cache filled against a listing-only walk (`find DIR -printf` with each
# file's size, inode and times), and the bytes the rescan reads (rchar of /proc/PID/io, and as
# root %I of /usr/bin/time with the page cache dropped). Warm: best of REPS after a warm-up.
# Each scan has a cache folder of its own (XDG_CACHE_HOME), never the user's.
#
# usage: bench/cache_cost.sh TREE_DIR SCAN_TOOL...
#   REPS=N  timed rounds of each command (default 5)
set -euo pipefail

dir=$1
shift
reps=${REPS:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# "seconds peak-KiB blocks-read" of one run, its output dropped.
measure() {
    /usr/bin/time -f '%e %M %I' -o "$scratch/time" "$@" >/dev/null
    cat "$scratch/time"
}

# The best time (and the peak memory of that run) of REPS runs; `prepare` runs before each.
best() {
    local prepare=$1 line best=""
    shift
    for _ in $(seq "$reps"); do
        $prepare
        line=$(measure "$@")
        best=$(printf '%s\n%s\n' "$best" "$line" | awk 'NF { print }' | sort -n | head -1)
    done
    echo "$best"
}

rchar() {
    sh -c '"$@" >/dev/null; grep ^rchar /proc/$$/io' sh "$@" | awk '{ print $2 }'
}

listing() { find "$1" -printf '%s %i %T@ %C@\n'; }
empty_cache() { rm -rf "$XDG_CACHE_HOME"; }
nothing() { :; }

printf '%-40s %8s %8s %6s %8s %8s %6s %8s %8s %6s %12s %10s\n' tool first no-cache ratio \
    "MiB" "MiB no" ratio listing rescan ratio "rescan bytes" "cold %I KB"
for tool in "$@"; do
    export XDG_CACHE_HOME=$scratch/cache-$(echo "$tool" | md5sum | cut -c1-8)
    listing "$dir" >/dev/null
    "$tool" --no-cache "$dir" >/dev/null
    read -r first firstKib _ <<<"$(best empty_cache "$tool" "$dir")"
    read -r plain plainKib _ <<<"$(best nothing "$tool" --no-cache "$dir")"
    empty_cache
    "$tool" "$dir" >/dev/null
    read -r rescan _ _ <<<"$(best nothing "$tool" "$dir")"
    read -r walk _ _ <<<"$(best nothing find "$dir" -printf '%s %i %T@ %C@\n')"
    bytes=$(rchar "$tool" "$dir")
    coldKb=-
    if [ -w /proc/sys/vm/drop_caches ]; then
        sync && echo 3 >/proc/sys/vm/drop_caches
        "$tool" --version >/dev/null 2>&1 || true
        read -r _ _ blocks <<<"$(measure "$tool" "$dir")"
        coldKb=$((blocks / 2))
    fi
    awk -v t="$tool" -v f="$first" -v p="$plain" -v fk="$firstKib" -v pk="$plainKib" \
        -v r="$rescan" -v w="$walk" -v b="$bytes" -v c="$coldKb" 'BEGIN {
        printf "%-40s %8.2f %8.2f %5.2fx %8.1f %8.1f %5.2fx %8.2f %8.2f %5.2fx %12.0f %10s\n",
            t, f, p, f / p, fk / 1024, pk / 1024, fk / pk, w, r, r / (w > 0 ? w : 0.01), b, c }'
done
