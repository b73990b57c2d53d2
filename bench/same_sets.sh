#!/usr/bin/env bash
# Checks that vevizodav-scan finds the same duplicate sets as `jdupes -r`: both outputs read
# as sets of sets of paths, printed OK or with the groups only one of them found.
#   bench/same_sets.sh DIR [SCAN_BINARY]
#   SCAN_BINARY  default build/release/vevizodav-scan
#   SCAN_ARGS    more options for the scan, e.g. SCAN_ARGS=--read-all
# Made comparable first:
# - jdupes enters hidden folders, the scan skips sub-folders whose names begin with '.': paths
#   with such a folder below DIR are dropped from jdupes's groups (hidden files stay in both).
# - Empty files: jdupes leaves them out unless given -z, the scan always; any that appear are
#   dropped from both.
# - Hard links: jdupes lists every path of a file, the scan the first one it meets; each path
#   stands for the least path of its device and inode among all the paths in both outputs.
# A group left with fewer than two files is dropped. jdupes writes names raw, one a line: a
# line that does not begin with DIR/ is taken as the rest of a name holding a newline.
set -euo pipefail
dir=$(realpath "$1")
scan=${2:-build/release/vevizodav-scan}
{ [ -f "$scan" ] && [ -x "$scan" ]; } || { echo "no scan tool at $scan" >&2; exit 2; }
command -v jdupes >/dev/null || { echo "jdupes is missing (apt-get install jdupes)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck disable=SC2086  # SCAN_ARGS is a list of options
"$scan" ${SCAN_ARGS:-} "$dir" >"$out/scan.tsv"
jdupes -r -q "$dir" >"$out/jdupes.txt"
python3 - "$dir" "$out/scan.tsv" "$out/jdupes.txt" <<'EOF'
import os
import sys

root = os.fsencode(sys.argv[1]).rstrip(b"/")
prefix = root + b"/"
UNESCAPE = {b"\\": b"\\", b"t": b"\t", b"n": b"\n", b"r": b"\r"}


def unescape(text):
    out, k = bytearray(), 0
    while k < len(text):
        if text[k:k + 1] == b"\\" and text[k + 1:k + 2] in UNESCAPE:
            out += UNESCAPE[text[k + 1:k + 2]]
            k += 2
        else:
            out += text[k:k + 1]
            k += 1
    return bytes(out)


def scan_groups(data):
    groups, shade = [], None
    for line in data.split(b"\n"):
        if not line:
            continue
        fields = line.split(b"\t")
        if len(fields) != 7:
            sys.exit(f"scan output: not 7 fields: {line!r}")
        if fields[0] != shade:
            groups.append([])
            shade = fields[0]
        groups[-1].append(unescape(fields[5]) + unescape(fields[6]))
    return groups


def jdupes_groups(data):
    groups, blanks, current = [], 0, None
    for line in data.split(b"\n"):
        if not line:
            blanks += 1
        elif line.startswith(prefix):
            if current is None or blanks:
                current = []
                groups.append(current)
            current.append(line)
            blanks = 0
        elif current:
            current[-1] += b"\n" * (blanks + 1) + line
            blanks = 0
        else:
            sys.exit(f"jdupes output: unexpected line {line!r}")
    return groups


def under_hidden_folder(path):
    folders = path[len(prefix):].split(b"/")[:-1]
    return any(folder.startswith(b".") for folder in folders)


def comparable(groups, identities, dropped):
    result = set()
    for group in groups:
        kept = set()
        for path in group:
            if under_hidden_folder(path) or os.lstat(path).st_size == 0:
                dropped.add(path)
                continue
            kept.add(identities[path])
        if len(kept) >= 2:
            result.add(frozenset(kept))
    return result


def stand_ins(all_paths):
    least = {}
    for path in sorted(all_paths):
        info = os.lstat(path)
        least.setdefault((info.st_dev, info.st_ino), path)
    return {p: least[(os.lstat(p).st_dev, os.lstat(p).st_ino)] for p in all_paths}


def show(path):
    return os.fsdecode(path[len(prefix):]).encode("unicode_escape").decode()


def report(title, groups):
    print(f"{title}: {len(groups)}")
    for group in sorted(groups, key=sorted)[:10]:
        print("  " + " | ".join(show(p) for p in sorted(group)))


with open(sys.argv[2], "rb") as f:
    ours = scan_groups(f.read())
with open(sys.argv[3], "rb") as f:
    theirs = jdupes_groups(f.read())
identities = stand_ins({p for g in ours + theirs for p in g})
dropped_ours, dropped_theirs = set(), set()
ours_sets = comparable(ours, identities, dropped_ours)
theirs_sets = comparable(theirs, identities, dropped_theirs)
files = sum(len(g) for g in ours_sets)
note = f"; left out of jdupes's: {len(dropped_theirs)} paths under hidden folders or empty"
if dropped_ours:
    note += f"; left out of the scan's: {len(dropped_ours)} (should be none)"
if ours_sets == theirs_sets:
    print(f"OK: the same {len(ours_sets)} sets ({files} files){note}")
    sys.exit(0)
print(f"DIFFERENT: scan {len(ours_sets)} sets, jdupes {len(theirs_sets)}{note}")
report("sets only the scan found", ours_sets - theirs_sets)
report("sets only jdupes found", theirs_sets - ours_sets)
sys.exit(1)
EOF
