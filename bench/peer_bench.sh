#!/usr/bin/env bash
# vevizodav-scan against the peer tools on trees like a user's own, in the same run: jdupes
# always, fdupes and rdfind when installed (Debian packages). Each tree is timed with a warm
# page cache and, as root, with the page cache dropped before every run. Our scan is timed
# without the checksum cache (`--no-cache`, so that no earlier run flatters it) and, as a row
# of its own, with the cache filled by an earlier scan of the same tree, and as a first scan
# that fills an empty cache of its own in every run. Prints, per row, the
# best wall time of REPS runs, the ratio ours / peer and the bytes read in that best run
# (`rchar`: through read calls, page cache included; `read_bytes`: fetched from the disk, both
# from /proc/PID/io), then the number of duplicate groups and files each tool found.
#
# usage: bench/peer_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan (default build/release)
#   WORK_DIR   where the trees are made (kept), default /tmp/vz-scan-bench (as scan_bench.sh)
#   TREES="…"  trees (default "library photo usr"): library and photo are made by
#              bench/make_library_tree.sh and make_photo_tree.sh; usr is the machine's /usr
#   SCALE=F    library and photo F times as large in files (default 1)
#   REPS=N     timed runs of each command (default 3), taken in turns; the best counts
#   PEERS="…"  peers to time (default "jdupes fdupes rdfind", those missing are left out)
#   USR=DIR    the folder scanned as the usr tree (default /usr)
# The peers run as given below: jdupes -r -q; fdupes -r -n (-n leaves empty files out, as
# jdupes and our scan do); rdfind -dryrun true, its results file in a scratch folder.
set -euo pipefail

build=${1:-build/release}
work=${2:-/tmp/vz-scan-bench}
trees=${TREES:-library photo usr}
scale=${SCALE:-1}
reps=${REPS:-3}
tool=$(realpath "$build/vevizodav-scan")
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME=$scratch/cache  # never the user's own checksum cache

[ -x "$tool" ] || { echo "no scan tool at $tool (build the vevizodav-scan target)" >&2; exit 2; }
peers=()
for peer in ${PEERS:-jdupes fdupes rdfind}; do
    if command -v "$peer" >/dev/null; then peers+=("$peer"); else echo "($peer not installed)"; fi
done
[ "${peers[0]:-}" = jdupes ] || { echo "jdupes is missing (apt-get install jdupes)" >&2; exit 2; }
states=warm
[ -w /proc/sys/vm/drop_caches ] && states="warm cold"

make_tree() {
    case $1 in
        library | photo)
            [ -f "$work/$1/.complete" ] && [ -f "$work/$1/.scale-$scale" ] && return
            mkdir -p "$work"
            SCALE=$scale "$here/make_$1_tree.sh" "$work/$1" 42 ;;
        usr) ;;
        *) echo "no tree called $1" >&2; exit 2 ;;
    esac
}

tree_dir() { if [ "$1" = usr ]; then echo "${USR:-/usr}"; else echo "$work/$1"; fi; }

# Fills the array `line` with the command NAME on DIR, and `version` with a run that only
# loads the program (so that a cold run counts the tree's bytes, not the program's).
command_line() {
    case $1 in
        ours) line=("$tool" --no-cache "$2") version=("$tool" --version) ;;
        ours+cache) line=("$tool" "$2") version=("$tool" --version) ;;
        ours+first) line=(env XDG_CACHE_HOME="$scratch/first" "$tool" "$2") version=("$tool" --version) ;;
        jdupes) line=(jdupes -r -q "$2") version=(jdupes -v) ;;
        fdupes) line=(fdupes -r -n "$2") version=(fdupes --version) ;;
        rdfind) line=(rdfind -dryrun true -outputname "$scratch/rdfind.txt" "$2")
            version=(rdfind -v) ;;
    esac
}

drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }

# "seconds rchar read_bytes" of one run, output dropped: the shell's counters take in its
# child's once it has waited for it.
measure() {
    local start end io
    start=$EPOCHREALTIME
    io=$(sh -c '"$@" >/dev/null 2>&1; cat /proc/$$/io' sh "$@")
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" -v io="$io" 'BEGIN {
        n = split(io, f, /[: \n]+/)
        for (i = 1; i < n; i++) { if (f[i] == "rchar") r = f[i + 1]; if (f[i] == "read_bytes") d = f[i + 1] }
        printf "%.4f %.0f %.0f\n", b - a, r, d }'
}

# Runs the commands in turns, REPS rounds; keeps each one's best time and its bytes.
declare -A best_s best_rchar best_disk
time_commands() {
    local dir=$1 state=$2 name round s rchar disk
    shift 2
    best_s=() best_rchar=() best_disk=()
    [ "$state" = warm ] && for name; do command_line "$name" "$dir" && "${line[@]}" >/dev/null 2>&1 || true; done
    for ((round = 0; round < reps; round++)); do
        for name; do
            command_line "$name" "$dir"
            [ "$name" = ours+first ] && rm -rf "$scratch/first"  # each first scan fills an empty cache
            if [ "$state" = cold ]; then drop_cache; "${version[@]}" >/dev/null 2>&1 || true; fi
            read -r s rchar disk <<<"$(measure "${line[@]}")"
            if [ -z "${best_s[$name]:-}" ] || awk -v a="$s" -v b="${best_s[$name]}" 'BEGIN { exit !(a < b) }'; then
                best_s[$name]=$s best_rchar[$name]=$rchar best_disk[$name]=$disk
            fi
        done
    done
}

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

# One table row per our mode and peer.
report() {
    local tree=$1 state=$2 mode peer
    for mode in ours ours+first ours+cache; do
        for peer in "${peers[@]}"; do
            awk -v t="$tree" -v st="$state" -v m="$mode" -v p="$peer" \
                -v o="${best_s[$mode]}" -v q="${best_s[$peer]}" \
                -v orc="$(mib "${best_rchar[$mode]}")" -v prc="$(mib "${best_rchar[$peer]}")" \
                -v od="$(mib "${best_disk[$mode]}")" -v pd="$(mib "${best_disk[$peer]}")" 'BEGIN {
                printf "| %s | %s | %s | %.3f s | %s %.3f s | %.2fx | %s / %s | %s / %s |\n",
                    t, st, (m == "ours" ? "--no-cache" : m == "ours+first" ? "first scan, cache empty" : "checksum cache filled"), o, p, q, o / q,
                    orc, prc, od, pd }'
        done
    done
}

# "groups files" found by the command NAME on DIR.
found() {
    command_line "$1" "$2"
    case $1 in
        ours | ours+cache) "${line[@]}" 2>/dev/null |
            awk -F'\t' '{ k = $1 FS $3; if (k != last) g++; last = k; n++ } END { print g + 0, n + 0 }' ;;
        jdupes | fdupes) "${line[@]}" 2>/dev/null |
            awk 'BEGIN { RS = ""; FS = "\n" } { g++; n += NF } END { print g + 0, n + 0 }' ;;
        rdfind) "${line[@]}" >/dev/null 2>&1
            awk '/^DUPTYPE_FIRST/ { g++ } /^DUPTYPE/ { n++ } END { print g + 0, n + 0 }' "$scratch/rdfind.txt" ;;
    esac
}

for tree in $trees; do make_tree "$tree"; done
echo "best of $reps; ratio = ours / peer; bytes in MiB, ours / peer; load: $(uptime | sed 's/.*average: //')"
echo "| tree | page cache | ours | ours s | peer | ratio | rchar MiB | read_bytes MiB |"
echo "|---|---|---|---|---|---|---|---|"
for tree in $trees; do
    dir=$(tree_dir "$tree")
    rm -rf "$XDG_CACHE_HOME"
    "$tool" "$dir" >/dev/null 2>&1  # fills the checksum cache for the ours+cache rows
    for state in $states; do
        time_commands "$dir" "$state" ours ours+first ours+cache "${peers[@]}"
        report "$tree" "$state"
    done
done
echo "load after: $(uptime | sed 's/.*average: //')"
echo
echo "| tree | tool | groups | files |"
echo "|---|---|---|---|"
for tree in $trees; do
    dir=$(tree_dir "$tree")
    for name in ours "${peers[@]}"; do
        read -r groups files <<<"$(found "$name" "$dir")"
        echo "| $tree | $name | $groups | $files |"
    done
done
