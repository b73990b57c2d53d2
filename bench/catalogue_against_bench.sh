#!/usr/bin/env bash
# A scan against a catalogue of 1,000,000 entries beside a plain scan of the same local folder,
# in one run, warm: time and peak memory (/usr/bin/time's %M) of each, the best of REPS, and
# the catalogues alone (--against with no folder) over the same catalogue.
#
# usage: bench/catalogue_against_bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  holds vevizodav-scan (default build/release)
#   WORK_DIR   where the tree and the catalogue are made (kept for later runs), default
#              /tmp/vz-against-bench
#   ENTRIES=N  entries of the catalogue (default 1000000)
#   FOLDERS=N  folders of 200 local files, 100 to 100,100 bytes, every 20th a copy (default
#              100: 20,000 files)
#   REPS=N     timed rounds of each command (default 3)
# The catalogue is the tool's own (its schema made by --catalog), filled with sqlite3: random
# digests of sizes spread over 1 byte to 10 MB, so about one local file in ten shares a size
# with it and is read whole, plus the real rows of about one local file in ten, which match.
set -euo pipefail
source "$(dirname "$0")/timing.sh"

build=${1:-build/release}
work=${2:-/tmp/vz-against-bench}
entries=${ENTRIES:-1000000}
folders=${FOLDERS:-100}
reps=${REPS:-3}
tool=$build/vevizodav-scan
require_built "build vevizodav-scan" "$tool"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (apt-get install sqlite3)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME=$scratch/cache

local_tree=$work/local-$folders
catalogue=$work/drive-$entries-$folders.vzcat
mkdir -p "$work"
if [ ! -f "$local_tree/.complete" ]; then
    bash "$(dirname "$0")/make_small_tree.sh" "$local_tree" "$folders" 100000 31
    touch "$local_tree/.complete"
fi
if [ ! -f "$catalogue" ]; then
    mkdir -p "$scratch/seed"
    echo seed >"$scratch/seed/seed"
    "$tool" --catalog "$catalogue.part" "$scratch/seed" 2>/dev/null
    "$tool" --catalog "$scratch/local.vzcat" "$local_tree" 2>/dev/null
    sqlite3 "$catalogue.part" <<SQL
ATTACH '$scratch/local.vzcat' AS here;
BEGIN;
DELETE FROM files;
INSERT INTO files SELECT 1, 'copies/' || path, size, mtime_ns, sha256 FROM here.files
    WHERE abs(random()) % 5 = 0 LIMIT (SELECT count(*) / 10 FROM here.files);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n
                        WHERE i < $entries - (SELECT count(*) FROM files))
INSERT INTO files SELECT 1, 'big/d' || (i / 1000) || '/f' || i,
    1 + abs(random()) % 10000000, 0, randomblob(32) FROM n;
COMMIT;
SQL
    mv "$catalogue.part" "$catalogue"
fi
held=$(sqlite3 "$catalogue" 'SELECT count(*) FROM files')
sizes=$(sqlite3 "$catalogue" 'SELECT count(DISTINCT size) FROM files')
local_files=$(find "$local_tree" -type f -name '*.dat' | wc -l)

# "seconds KiB rows" of the best of $reps runs of "$@" (the rows of the last).
measure() {
    local best_s="" best_m="" rows=0
    for ((r = 0; r < reps; r++)); do
        local start end
        start=$EPOCHREALTIME
        /usr/bin/time -o "$scratch/peak" -f %M "$@" >"$scratch/rows"
        end=$EPOCHREALTIME
        best_s=$(min "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$best_s")
        best_m=$(min "$(tail -n 1 "$scratch/peak")" "$best_m")
        rows=$(wc -l <"$scratch/rows")
    done
    echo "$best_s $best_m $rows"
}

"$tool" --no-cache "$local_tree" >/dev/null  # warms the page cache for every run
echo "load: $(uptime | sed 's/.*load average: //')"
echo "catalogue: $held entries, $sizes sizes; local folder: $local_files files"
printf '%-34s %9s %12s %8s\n' run seconds "peak KiB" rows
plain=$(measure "$tool" --no-cache "$local_tree")
against=$(measure "$tool" --no-cache --against "$catalogue" "$local_tree")
alone=$(measure "$tool" --against "$catalogue")
for line in "plain scan:$plain" "scan --against the catalogue:$against" \
    "the catalogue alone:$alone"; do
    read -r s m rows <<<"${line#*:}"
    printf '%-34s %9.2f %12d %8d\n' "${line%%:*}" "$s" "$m" "$rows"
done
read -r ps pm _ <<<"$plain"
read -r as am _ <<<"$against"
awk -v ps="$ps" -v pm="$pm" -v as="$as" -v am="$am" -v held="$held" -v files="$local_files" \
    'BEGIN { printf "against / plain: %.2fx the time, %.2fx the memory; %.1f bytes more a catalogue entry, %.0f a local file\n",
             as / ps, am / pm, (am - pm) * 1024 / held, (am - pm) * 1024 / files }'
