"""Puts each system call of strace logs to the path it names, per file of unique size.

    python3 bench/syscall_paths.py ROOT EMPTY_LOG... -- TREE_LOG...

The logs come from `strace -f -qq -s 256 -o LOG`, without -y: asking the kernel for the path
of every handle slows the traced calls enough that the scan can take a warm cache for a cold
one and change what it does. The handles are followed here instead, from the opens that
return them to their close. Of several logs of a kind, the one with the fewest calls counts.
"""
import collections
import os
import re
import stat
import sys

START = re.compile(rb"^(\d+) +(\w+)\((.*)")
RESUMED = re.compile(rb"^(\d+) +<\.\.\. (\w+) resumed>")
RESULT = re.compile(rb"\) += (-?\d+)")
QUOTED = rb'"((?:[^"\\]|\\.)*)"'
AT_NAME = re.compile(rb"(\d+|AT_FDCWD), " + QUOTED)
HANDLE = re.compile(rb"(\d+)\b")
NAME = re.compile(QUOTED)
OPENS = {"open", "openat", "openat2", "creat"}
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


class Handles:
    """The path behind each open handle, as the log shows them opened and closed."""

    def __init__(self):
        self.paths = {}
        self.pending = {}

    def resolve(self, fd, name):
        if name.startswith(b"/"):
            return os.path.normpath(name)
        folder = os.getcwdb() if fd == b"AT_FDCWD" else self.paths.get(int(fd))
        if folder is None:
            return None
        return os.path.normpath(os.path.join(folder, name)) if name else folder

    def named_path(self, call, args):
        at = AT_NAME.match(args) if call.endswith(("at", "at2", "statx")) else None
        if at:
            return self.resolve(at.group(1), unescape(at.group(2)))
        handle = HANDLE.match(args)
        if handle:
            return self.paths.get(int(handle.group(1)))
        name = NAME.match(args)
        return self.resolve(b"AT_FDCWD", unescape(name.group(1))) if name else None

    def started(self, pid, call, args, line):
        path = self.named_path(call, args)
        if call == "close" and HANDLE.match(args):
            self.paths.pop(int(HANDLE.match(args).group(1)), None)
        if call in OPENS:
            self.pending[pid] = path
            self.finished(pid, line)
        return path

    def finished(self, pid, line):
        result = RESULT.search(line)
        if result and pid in self.pending:
            path = self.pending.pop(pid)
            if int(result.group(1)) >= 0 and path is not None:
                self.paths[int(result.group(1))] = path


def calls(log):
    handles = Handles()
    with open(log, "rb") as f:
        for line in f:
            start = START.match(line)
            if start:
                call = start.group(2).decode()
                yield call, handles.started(start.group(1), call, start.group(3), line)
                continue
            resumed = RESUMED.match(line)
            if resumed and resumed.group(2).decode() in OPENS:
                handles.finished(resumed.group(1), line)


def listing(root):
    """The files the scan lists, those of a size no other file has, and the folders."""
    folders, files, identities = set(), {}, set()
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = [s for s in subfolders if not s.startswith(b".")]
        folders.add(os.path.normpath(folder))
        for name in names:
            path = os.path.normpath(os.path.join(folder, name))
            info = os.lstat(path)
            if stat.S_ISREG(info.st_mode) and info.st_size > 0:
                files[path] = info.st_size
                identities.add((info.st_dev, info.st_ino, info.st_size))
    per_size = collections.Counter(size for (_, _, size) in identities)
    unique = {p for p, size in files.items() if per_size[size] == 1}
    return folders, set(files), unique


def fewest(logs):
    counted = [(sum(1 for _ in calls(log)), log) for log in logs]
    return min(counted), [n for n, _ in counted]


def main():
    root = os.fsencode(os.path.realpath(sys.argv[1]))
    split = sys.argv.index("--")
    (baseline, _), _ = fewest(sys.argv[2:split])
    (_, tree_log), totals = fewest(sys.argv[split + 1:])
    folders, files, unique = listing(root)
    if not unique:
        sys.exit(f"no file of a unique size under {sys.argv[1]}")
    kinds = collections.Counter()
    by_name = collections.defaultdict(collections.Counter)
    for call, path in calls(tree_log):
        kind = ("unique" if path in unique else "shared" if path in files
                else "folder" if path in folders else "other")
        kinds[kind] += 1
        by_name[kind][call] += 1
    report(kinds, by_name, baseline, totals, len(files), len(unique), len(folders))


def report(kinds, by_name, baseline, totals, n_files, n_unique, n_folders):
    def top(kind):
        return ", ".join(f"{call} {count}" for call, count in by_name[kind].most_common(6))

    total = sum(kinds.values()) - baseline
    n_shared = n_files - n_unique
    print(f"tree: {n_files} files, {n_unique} of a size no other file has, {n_folders} folders")
    print(f"runs traced: {len(totals)}, calls {min(totals)} to {max(totals)}; the fewest shown")
    print(f"all calls, less an empty scan's {baseline}: {total} = "
          f"{total / n_unique:.2f} per unique-size file, {total / n_files:.2f} per file")
    opens = sum(by_name["unique"][call] for call in OPENS)
    print(f"calls naming a unique-size file: {kinds['unique']} = "
          f"{kinds['unique'] / n_unique:.2f} per such file; opens among them: {opens}  "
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


main()
