#!/usr/bin/env bash
# Counts the scan's system calls under strace and puts them per file, above all per file whose
# size no other file has (a file that can have no duplicate, so should never be opened).
#   bench/syscalls.sh DIR [SCAN_BINARY]
#   DIR          the tree to scan; if there is none, one is made there: FILES files (default
#                10000) of sizes no two share, in FOLDERS folders (default 100)
#   SCAN_BINARY  default build/release/vevizodav-scan
#   SCAN_ARGS    more options for the scan, e.g. SCAN_ARGS=--read-all
#   RUNS=N       traced runs (default 3); the one with the fewest calls counts
# Each call is put to the path it names (bench/syscall_paths.py follows the handles from their
# opens): a file of unique size, a file that shares its size, a folder of the tree, or none
# (start-up, threads, memory, output). The calls of a scan of an empty folder are taken off
# the total first. On a tree where every size is unique, "all calls per unique-size file" is
# the whole cost of a never-read file, folders included; on other trees the line "never-read
# file" adds its own calls to its share of the folders' calls. strace slows every call, and
# the scan may then take the cache for a cold one and list ahead on more threads, stating
# files twice: hence the fewest of several runs.
set -euo pipefail
dir=$1
scan=${2:-build/release/vevizodav-scan}
{ [ -f "$scan" ] && [ -x "$scan" ]; } || { echo "no scan tool at $scan" >&2; exit 2; }
command -v strace >/dev/null || { echo "strace is missing (apt-get install strace)" >&2; exit 2; }

if [ ! -e "$dir" ]; then
    python3 - "$dir" "${FILES:-10000}" "${FOLDERS:-100}" <<'EOF'
import os
import sys

root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for k in range(files):
    folder = os.path.join(root, f"d{k % folders:04d}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"f{k:06d}"), "wb") as out:
        out.write(b"u" * (1000 + k))
EOF
fi
dir=$(realpath "$dir")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/empty"
trace() {
    # shellcheck disable=SC2086  # SCAN_ARGS is a list of options
    strace -f -qq -s 256 -o "$2" "$scan" ${SCAN_ARGS:-} "$1" >/dev/null
}
empty_logs=() tree_logs=()
for ((run = 0; run < ${RUNS:-3}; run++)); do
    trace "$out/empty" "$out/empty.$run.log" && empty_logs+=("$out/empty.$run.log")
    trace "$dir" "$out/tree.$run.log" && tree_logs+=("$out/tree.$run.log")
done
python3 "$(dirname "$0")/syscall_paths.py" "$dir" "${empty_logs[@]}" -- "${tree_logs[@]}"
