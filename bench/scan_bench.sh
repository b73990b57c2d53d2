#!/usr/bin/env bash
# Whole-scan benchmark: times `vevizodav-scan DIR` and `vevizodav-scan --read-all DIR` against
# `jdupes -r -q DIR` (the fastest peer measured) on the same trees, in the same run; on the
# trees of many files also a one-thread reader taking the CRC-32 of every file
# (bench/read_crc.c) and `find DIR -type f -exec cat {} +`. Also peak memory on many tiny
# files, and the time to scan a pair of large sparse files. With COLD=1, the bytes each
# command read from the disk as well.
#
# usage: bench/scan_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan and bench/read_crc (default build/release)
#   WORK_DIR   where the trees are made (kept for later runs), default /tmp/vz-scan-bench
#   TREES="…"  which trees (default "large source small tiny sparse library photo"); "usr",
#              the machine's own /usr, only when named
#   REPS=N     timed rounds (default 5; 3 on library, photo and usr); the best of each command
#   COLD=1     drop the page cache before every run (needs root) instead of warming it, and
#              report the bytes read from the disk (/usr/bin/time's %I, 512-byte blocks); each
#              program is started once with --version after the drop, so its own code and
#              libraries are not counted
#   SCALE=F    make the library and photo trees F times as large in files (smoke tests; a tree
#              of another scale is made anew)
#   USR=DIR    the folder scanned as the usr tree (default /usr; not made, just scanned)
#   CHECK=1    after timing a tree, compare its duplicate sets with jdupes's (bench/same_sets.sh,
#              for the scan and for --read-all)
# A build without --read-all is timed without it.
set -euo pipefail

build=${1:-build/release}
work=${2:-/tmp/vz-scan-bench}
trees=${TREES:-large source small tiny sparse library photo}
scale=${SCALE:-1}
tool=$build/vevizodav-scan
reader=$build/bench/read_crc
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

[ -x "$tool" ] || { echo "no scan tool at $tool (build the vevizodav-scan target)" >&2; exit 2; }
command -v jdupes >/dev/null || { echo "jdupes is missing (apt-get install jdupes)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
if [ "${COLD:-0}" = 1 ] && [ ! -w /proc/sys/vm/drop_caches ]; then
    echo "COLD=1 needs root (it writes /proc/sys/vm/drop_caches)" >&2
    exit 2
fi
case " $trees " in
    *" large "* | *" source "* | *" small "* | *" tiny "*)
        [ -x "$reader" ] || { echo "no $reader (build the read_crc target)" >&2; exit 2; } ;;
esac
mkdir "$scratch/empty"
read_all=0
"$tool" --read-all "$scratch/empty" >/dev/null 2>&1 && read_all=1
# Every run reads what it compares: a checksum cache filled by the run before would flatter
# the scan (bench/peer_bench.sh times it with the cache as a row of its own).
no_cache=()
"$tool" --no-cache "$scratch/empty" >/dev/null 2>&1 && no_cache=(--no-cache)
export XDG_CACHE_HOME=$scratch/cache  # never the user's own cache

# About 1.9 GiB: ten files of 50 to 200 MiB, six of them copied once more.
make_large_tree() {
    local large=$work/large mib
    [ -f "$large/.complete" ] && return
    rm -rf "$large" && mkdir -p "$large/copies"
    for mib in 50 75 100 125 150 175 200 64 96 128; do
        head -c "$((mib * 1048576))" /dev/urandom >"$large/file-$mib.bin"
    done
    for mib in 50 100 150 200 128 96; do
        cp "$large/file-$mib.bin" "$large/copies/copy-$mib.bin"
    done
    touch "$large/.complete"
}

# 300,000 files of a few bytes in 300 folders, every content twice.
make_tiny_tree() {
    local tiny=$work/tiny
    [ -f "$tiny/.complete" ] && return
    rm -rf "$tiny" && mkdir -p "$tiny"
    perl -e 'my $r = shift;
        for my $d (0 .. 299) { mkdir "$r/d$d" or die;
            for my $f (0 .. 999) { my $n = $d * 1000 + $f;
                open(my $o, ">", "$r/d$d/f$f") or die; print $o "content " . int($n / 2); close $o; } }' \
        "$tiny"
    touch "$tiny/.complete"
}

# Two 64 GiB sparse files holding the same few blocks of data.
make_sparse_pair() {
    local sparse=$work/sparse
    [ -f "$sparse/.complete" ] && return
    rm -rf "$sparse" && mkdir -p "$sparse"
    truncate -s 64G "$sparse/a.img"
    local offset
    for offset in 0 17179869184 68719472640; do
        head -c 4096 /dev/urandom | dd of="$sparse/a.img" bs=4096 seek=$((offset / 4096)) \
            conv=notrunc status=none
    done
    cp --sparse=always "$sparse/a.img" "$sparse/b.img"
    touch "$sparse/.complete"
}

# The photo-like trees, made anew when their scale is not the one asked for.
make_scaled_tree() {
    local name=$1 maker=$2
    [ -f "$work/$name/.complete" ] && [ -f "$work/$name/.scale-$scale" ] && return
    SCALE=$scale "$here/$maker" "$work/$name" 42
}

make_tree() {
    mkdir -p "$work"
    case $1 in
        large) make_large_tree ;;
        # 50,000 files of 0 to 64 KiB in 13,500 folders; every 10th repeats an earlier one.
        source) [ -f "$work/source/.complete" ] ||
            "$here/make_source_tree.sh" "$work/source" 50000 13500 42 ;;
        # 50,000 files of 100 bytes to 8 KiB in 250 folders; every 20th repeats an earlier one.
        small) [ -f "$work/small/.complete" ] ||
            "$here/make_small_tree.sh" "$work/small" 250 8092 42 ;;
        tiny) make_tiny_tree ;;
        sparse) make_sparse_pair ;;
        library) make_scaled_tree library make_library_tree.sh ;;
        photo) make_scaled_tree photo make_photo_tree.sh ;;
        usr) ;;
        *) echo "no tree called $1" >&2; exit 2 ;;
    esac
}

tree_dir() { if [ "$1" = usr ]; then echo "${USR:-/usr}"; else echo "$work/$1"; fi; }

drop_cache() { sync && echo 3 >/proc/sys/vm/drop_caches; }

# Brings a program and its libraries back into the cache, so that the bytes read in a cold run
# are those of the tree alone: its files, folders and inodes.
load_program() { "$1" --version >/dev/null 2>&1 </dev/null || true; }

# Fills the array `line` with the command called NAME, run on DIR.
command_line() {
    case $1 in
        scan) line=("$tool" "${no_cache[@]}" "$2") ;;
        read-all) line=("$tool" "${no_cache[@]}" --read-all "$2") ;;
        jdupes) line=(jdupes -r -q "$2") ;;
        read+crc) line=("$reader" "$2") ;;
        find+cat) line=(find "$2" -type f -exec cat {} +) ;;
    esac
}

# Wall-clock seconds and 512-byte blocks read from the file system (the command's and its
# children's) of one run, its output dropped.
measure() {
    local start end
    start=$EPOCHREALTIME
    /usr/bin/time -o "$scratch/io" -f %I "$@" >/dev/null
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" -v io="$(tail -n 1 "$scratch/io")" \
        'BEGIN { printf "%.4f %d\n", b - a, io }'
}

faster() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else printf "n/a" }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b * 512 / 1048576 }'; }

# Runs the commands in turn, REPS rounds, so that all meet the same machine state; keeps each
# command's best time and the blocks read in that run.
declare -A best_s best_blocks
time_commands() {
    local dir=$1 reps=$2 name round result s blocks
    shift 2
    best_s=() best_blocks=()
    if [ "${COLD:-0}" != 1 ]; then
        for name; do command_line "$name" "$dir" && "${line[@]}" >/dev/null; done
    fi
    for ((round = 0; round < reps; round++)); do
        for name; do
            command_line "$name" "$dir"
            [ "${COLD:-0}" = 1 ] && drop_cache && load_program "${line[0]}"
            result=$(measure "${line[@]}")
            read -r s blocks <<<"$result"
            if [ -z "${best_s[$name]:-}" ] || faster "$s" "${best_s[$name]}"; then
                best_s[$name]=$s
                best_blocks[$name]=$blocks
            fi
        done
    done
}

# One line of times, then (cold) one of bytes read; ratios of the scan and of --read-all to
# jdupes, and of the scan to the references.
report() {
    local tree=$1 name text references
    shift
    text=$(printf '%-8s' "$tree")
    for name; do text+=" $name $(printf '%.3f' "${best_s[$name]}") s |"; done
    [ "$read_all" = 1 ] || text+=" read-all n/a (this build has no --read-all) |"
    text+="| scan/jdupes $(ratio "${best_s[scan]}" "${best_s[jdupes]}")"
    [ "$read_all" = 1 ] &&
        text+=" | read-all/jdupes $(ratio "${best_s[read-all]}" "${best_s[jdupes]}")"
    for references in read+crc find+cat; do
        [ -n "${best_s[$references]:-}" ] &&
            text+=" | scan/$references $(ratio "${best_s[scan]}" "${best_s[$references]}")"
    done
    echo "$text"
    [ "${COLD:-0}" = 1 ] || return 0
    text="         read from the disk, MiB:"
    for name; do text+=" $name $(mib "${best_blocks[$name]}") |"; done
    text+="| scan/jdupes $(ratio "${best_blocks[scan]}" "${best_blocks[jdupes]}")"
    [ "$read_all" = 1 ] &&
        text+=" | read-all/jdupes $(ratio "${best_blocks[read-all]}" "${best_blocks[jdupes]}")"
    echo "$text"
}

compare_tree() {
    local tree=$1 dir reps names=(scan)
    dir=$(tree_dir "$tree")
    [ "$read_all" = 1 ] && names+=(read-all)
    names+=(jdupes)
    case $tree in
        library | photo | usr) reps=${REPS:-3} ;;
        *) reps=${REPS:-5} names+=(read+crc find+cat) ;;
    esac
    time_commands "$dir" "$reps" "${names[@]}"
    report "$tree" "${names[@]}"
}

peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

compare_memory() {
    local dir=$work/tiny scan_kib peer_kib all_kib text
    scan_kib=$(peak_kib "$tool" "${no_cache[@]}" "$dir")
    peer_kib=$(peak_kib jdupes -r -q "$dir")
    text=$(awk -v s="$scan_kib" -v p="$peer_kib" 'BEGIN {
        printf "tiny     peak memory: scan %d KiB | jdupes %d KiB (%.2fx); %.0f vs %.0f bytes",
               s, p, s / p, s * 1024 / 300000, p * 1024 / 300000; printf " per file" }')
    if [ "$read_all" = 1 ]; then
        all_kib=$(peak_kib "$tool" "${no_cache[@]}" --read-all "$dir")
        text+=$(awk -v s="$all_kib" -v p="$peer_kib" 'BEGIN {
            printf " | read-all %d KiB (%.2fx)", s, s / p }')
    fi
    echo "$text"
}

sparse_time() {
    local text
    text=$(awk -v s="$(measure "$tool" "${no_cache[@]}" "$work/sparse" | cut -d' ' -f1)" 'BEGIN {
        printf "sparse   two 64 GiB sparse files: scan %.3f s", s }')
    [ "$read_all" = 1 ] && text+=$(awk -v s="$(measure "$tool" "${no_cache[@]}" --read-all "$work/sparse" |
        cut -d' ' -f1)" 'BEGIN { printf " | read-all %.3f s", s }')
    echo "$text"
}

# jdupes would read the two sparse files whole, holes and all (about ten minutes): their one
# set is known instead.
check_sparse_pair() {
    local rows
    rows=$("$tool" "$@" "$work/sparse" | cut -f1,7 | sort | tr '\t\n' ' ;')
    [ "$rows" = "0 a.img;0 b.img;" ] && echo "OK: the one set, a.img and b.img" && return 0
    echo "DIFFERENT: expected a.img and b.img in one set, got: $rows"
    return 1
}

check_sets() {
    local dir result
    if [ "$1" = sparse ]; then
        result=$(check_sparse_pair) || checks_failed=1
        echo "sparse   same sets as expected, scan: $result"
        [ "$read_all" = 1 ] || return 0
        result=$(check_sparse_pair --read-all) || checks_failed=1
        echo "sparse   same sets as expected, read-all: $result"
        return 0
    fi
    dir=$(tree_dir "$1")
    result=$("$here/same_sets.sh" "$dir" "$tool" 2>&1) || checks_failed=1
    printf '%-8s same sets as jdupes, scan: %s\n' "$1" "$result"
    [ "$read_all" = 1 ] || return 0
    result=$(SCAN_ARGS=--read-all "$here/same_sets.sh" "$dir" "$tool" 2>&1) || checks_failed=1
    printf '%-8s same sets as jdupes, read-all: %s\n' "$1" "$result"
}

checks_failed=0
for tree in $trees; do make_tree "$tree"; done
echo "best of REPS runs (${REPS:-5}; ${REPS:-3} on library, photo, usr), $([ "${COLD:-0}" = 1 ] &&
    echo cold || echo warm) cache; ratios = vevizodav-scan (or --read-all) / other"
for tree in $trees; do
    case $tree in
        tiny) compare_tree tiny && compare_memory ;;
        sparse) sparse_time ;;
        *) compare_tree "$tree" ;;
    esac
    [ "${CHECK:-0}" = 1 ] && check_sets "$tree"
done
exit "$checks_failed"
