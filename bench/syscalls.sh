#!/usr/bin/env bash
# Counts the scan's system calls under strace and puts them per file, above all per file whose
# size no other file has (a file that can have no duplicate, so should never be opened).
#   bench/syscalls.sh DIR [SCAN_BINARY]
#   DIR          the tree to scan; if there is none, one is made there: FILES files (default
#                10000) of sizes no two share, in FOLDERS folders (default 100)
#   SCAN_BINARY  default build/release/vevizodav-scan
#   SCAN_ARGS    more options for the scan, e.g. SCAN_ARGS=--read-all
# Each call is put to the path it names (strace -y shows the path of a handle; -s 256 shows a
# file name whole): a file of unique size, a file that shares its size, a folder of the tree,
# or none (start-up, threads, memory, output). The calls of a scan of an empty folder are taken
# off the total first. On a tree where every size is unique, "all calls per unique-size file"
# is the whole cost of a never-read file, folders included; on other trees the line
# "never-read file" adds its own calls to its share of the folders' calls. strace slows the
# scan's threads, which can change how often they wait for each other (futex).
set -euo pipefail
dir=$1
scan=${2:-build/release/vevizodav-scan}
[ -x "$scan" ] || { echo "no scan tool at $scan" >&2; exit 2; }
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
    strace -f -y -qq -s 256 -o "$2" "$scan" ${SCAN_ARGS:-} "$1" >/dev/null
}
trace "$out/empty" "$out/empty.log"
trace "$dir" "$out/tree.log"

python3 - "$dir" "$out/tree.log" "$out/empty.log" <<'EOF'
import collections
import os
import re
import stat
import sys

root, tree_log, empty_log = os.fsencode(sys.argv[1]), sys.argv[2], sys.argv[3]
CALL = re.compile(rb"^\d+ +(\w+)\((.*)")
HANDLE = rb"(?:\d+|AT_FDCWD)<((?:[^>\\]|\\.)*)>"
AT_NAME = re.compile(HANDLE + rb', "((?:[^"\\]|\\.)*)"')
AT_HANDLE = re.compile(HANDLE)
NAME = re.compile(rb'"((?:[^"\\]|\\.)*)"')
ESCAPES = {b"n": b"\n", b"t": b"\t", b"r": b"\r", b"v": b"\v", b"f": b"\f"}


def unescape(text):
    def one(match):
        body = match.group(1)
        if body[:1] == b"x":
            return bytes([int(body[1:], 16)])
        if body[:1].isdigit():
            return bytes([int(body, 8)])
        return ESCAPES.get(body, body)
    return re.sub(rb"\\(x[0-9a-fA-F]{2}|[0-7]{1,3}|.)", one, text)


def named_path(call, args):
    match = AT_NAME.match(args) if call.endswith(("at", "at2", "statx")) else None
    if match:
        folder, name = unescape(match.group(1)), unescape(match.group(2))
        if not name:
            return folder
        return name if name.startswith(b"/") else folder + b"/" + name
    for pattern in (AT_HANDLE, NAME):
        match = pattern.match(args)
        if match:
            return unescape(match.group(1))
    return None


def calls(log):
    with open(log, "rb") as f:
        for line in f:
            match = CALL.match(line)
            if match:
                name = match.group(1).decode()
                yield name, named_path(name, match.group(2))


def listing():
    """Paths of the files the scan lists, the sizes of those no other file shares, folders."""
    folders, files, sizes = set(), {}, collections.Counter()
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = [s for s in subfolders if not s.startswith(b".")]
        folders.add(folder)
        for name in names:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            if stat.S_ISREG(info.st_mode) and info.st_size > 0:
                files[path] = info.st_size
                sizes[(info.st_dev, info.st_ino, info.st_size)] = 0
    per_size = collections.Counter(size for (_, _, size) in sizes)
    unique = {p for p, size in files.items() if per_size[size] == 1}
    return folders, set(files), unique


folders, files, unique = listing()
if not unique:
    sys.exit(f"no file of a unique size under {sys.argv[1]}")
kinds = collections.Counter()
by_name = collections.defaultdict(collections.Counter)
for name, path in calls(tree_log):
    kind = ("unique" if path in unique else "shared" if path in files
            else "folder" if path in folders else "other")
    kinds[kind] += 1
    by_name[kind][name] += 1
baseline = sum(1 for _ in calls(empty_log))
total = sum(kinds.values()) - baseline
n_files, n_unique = len(files), len(unique)
n_shared = n_files - n_unique


def top(kind):
    return ", ".join(f"{name} {count}" for name, count in by_name[kind].most_common(6))


print(f"tree: {n_files} files, {n_unique} of a size no other file has, {len(folders)} folders")
print(f"all calls, less an empty scan's {baseline}: {total} = "
      f"{total / n_unique:.2f} per unique-size file, {total / n_files:.2f} per file")
print(f"calls naming a unique-size file: {kinds['unique']} = "
      f"{kinds['unique'] / n_unique:.2f} per such file; "
      f"opens among them: {by_name['unique']['openat'] + by_name['unique']['open']}  "
      f"[{top('unique')}]")
if n_shared:
    print(f"calls naming a file that shares its size: {kinds['shared']} = "
          f"{kinds['shared'] / n_shared:.2f} per such file  [{top('shared')}]")
print(f"calls on folders: {kinds['folder']} = {kinds['folder'] / n_files:.3f} per file  "
      f"[{top('folder')}]")
print(f"other calls: {kinds['other'] - baseline} beyond the empty scan's  [{top('other')}]")
never_read = (kinds["unique"] + kinds["folder"] * n_unique / n_files) / n_unique
print(f"never-read file, its own calls and its share of the folders': {never_read:.2f} "
      f"(target: at most 1.3)")
EOF
