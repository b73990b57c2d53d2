#!/usr/bin/env bash
# The proof of large copies against a plain read of the same files: times, in the same run and
# in turns, `vevizodav-scan DIR` (checksum cache in an empty folder of its own each run, as a
# first scan), `vevizodav-scan --no-cache DIR`, `cat` of every file of the tree and `jdupes -r
# -q DIR`, warm page cache, best of REPS after one warm-up of each.
#
# usage: bench/large_copies_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan (default build/release)
#   WORK_DIR   where the tree is made (kept for later runs), default /tmp/vz-large-copies
#   PAIRS=N    pairs of copies (default 32)
#   MIB=M      size of each file in MiB (default 16)
#   REPS=N     timed rounds (default 5)
#   OTHER=BIN  another build's vevizodav-scan, timed in the same turns (e.g. the one before a
#              change)
#   CPUS=LIST  run every command on these CPUs only (taskset -c LIST), e.g. CPUS=0,1 for a
#              machine of two cores
# Reports wall-clock seconds and CPU seconds (user + system) of each command's best run, and
# both as ratios to cat's and to jdupes's: on many cores the scan's threads beat a one-thread
# cat by the clock, while the CPU time tells what the reading and the proof cost.
set -euo pipefail

build=${1:-build/release}
work=${2:-/tmp/vz-large-copies}
pairs=${PAIRS:-32}
mib=${MIB:-16}
reps=${REPS:-5}
tool=$build/vevizodav-scan
other=${OTHER:-}
here=$(dirname "$0")
# shellcheck source=bench/timing.sh
. "$here/timing.sh"
require_built "build the vevizodav-scan target" "$tool"
[ -z "$other" ] || require_built "OTHER names no scan tool" "$other"
command -v jdupes >/dev/null || { echo "jdupes is missing (apt-get install jdupes)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# PAIRS files of random bytes, each copied once into copies/.
tree=$work/pairs-$pairs-$mib
if [ ! -f "$tree/.complete" ]; then
    rm -rf "$tree" && mkdir -p "$tree/copies"
    for ((k = 0; k < pairs; k++)); do
        head -c "$((mib * 1048576))" /dev/urandom >"$tree/file-$k.bin"
        cp "$tree/file-$k.bin" "$tree/copies/copy-$k.bin"
    done
    touch "$tree/.complete"
fi

# A first scan: a cache folder nobody filled before.
first_scan() {
    local cache
    cache=$(mktemp -d -p "$scratch")
    XDG_CACHE_HOME=$cache "$@" "$tree"
    rm -rf "$cache"
}
pinned=()
[ -n "${CPUS:-}" ] && pinned=(taskset -c "$CPUS")

names=(scan no-cache cat jdupes)
[ -n "$other" ] && names+=(other)
run() {
    case $1 in
        scan) first_scan "${pinned[@]}" "$tool" ;;
        no-cache) XDG_CACHE_HOME=$scratch/none "${pinned[@]}" "$tool" --no-cache "$tree" ;;
        other) first_scan "${pinned[@]}" "$other" ;;
        cat) "${pinned[@]}" find "$tree" -type f -name '*.bin' -exec cat {} + ;;
        jdupes) "${pinned[@]}" jdupes -r -q "$tree" ;;
    esac
}

# "wall cpu" seconds of one run, the command's children included.
timed() {
    local TIMEFORMAT='%R %U %S' times
    times=$({ time run "$1" >/dev/null; } 2>&1)
    awk '{ printf "%.4f %.4f\n", $1, $2 + $3 }' <<<"$times"
}

# Each command's best run by the clock, and the CPU time of that run.
declare -A wall cpu
for name in "${names[@]}"; do run "$name" >/dev/null; done
for ((round = 0; round < reps; round++)); do
    for name in "${names[@]}"; do
        read -r w c <<<"$(timed "$name")"
        if [ -z "${wall[$name]:-}" ] || awk -v a="$w" -v b="${wall[$name]}" 'BEGIN { exit !(a < b) }'
        then
            wall[$name]=$w cpu[$name]=$c
        fi
    done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
echo "$pairs pairs of $mib MiB${CPUS:+ on CPUs $CPUS}, warm, best of $reps by the clock:"
printf '  %-9s %8s %8s %8s %8s %10s %10s\n' command wall cpu "wall/cat" "cpu/cat" "wall/jdupes" \
    "cpu/jdupes"
for name in "${names[@]}"; do
    printf '  %-9s %6.3f s %6.3f s %8s %8s %10s %10s\n' "$name" "${wall[$name]}" "${cpu[$name]}" \
        "$(ratio "${wall[$name]}" "${wall[cat]}")" "$(ratio "${cpu[$name]}" "${cpu[cat]}")" \
        "$(ratio "${wall[$name]}" "${wall[jdupes]}")" "$(ratio "${cpu[$name]}" "${cpu[jdupes]}")"
done
