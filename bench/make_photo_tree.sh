#!/usr/bin/env bash
# Makes a tree shaped like a photo collection gathered from several places: 2,000 files of
# 100 KiB to 5 MiB of random bytes (sizes uniform in their logarithm, drawn in bytes), about
# half of them in groups of copies kept elsewhere in the tree (phone backup, shared albums,
# exports, a desktop folder), and 5% of the originals with a same-size sibling that differs
# only in its last 4 KiB (an "-edited" file beside it). Same SEED, same tree.
#   bench/make_photo_tree.sh ROOT [SEED]
#   SCALE=F  make F times as many files (e.g. 0.05 for a smoke test; default 1)
set -euo pipefail
root=$1 seed=${2:-42}
rm -rf "$root" && mkdir -p "$root"
PYTHONPATH=$(dirname "$0") python3 - "$root" "$seed" "${SCALE:-1}" <<'EOF'
import datetime
import os
import random
import shutil
import sys

from tree_files import (copy_file, log_uniform_size, mark_complete, overwrite_tail, scaled_count,
                        set_date, write_random)

root, seed, scale = sys.argv[1], sys.argv[2], sys.argv[3]
rng = random.Random(f"photo-{seed}")
files = scaled_count(2000, scale)

# Grouped originals and their copies make half the files; the rest are single originals and
# the siblings of 5% of all originals.
grouped = round(files / 5.1)
copies = [rng.choices((1, 2, 3), weights=(60, 25, 15))[0] for _ in range(grouped)]
originals = round((files - sum(copies)) / 1.05)
siblings = files - sum(copies) - originals

paths = []
year, month = 2018, 1
while len(paths) < originals:
    for _ in range(min(rng.randint(20, 45), originals - len(paths))):
        number = len(paths) + 1
        path = os.path.join(root, "DCIM", f"{year}-{month:02d}", f"IMG_{number:04d}.jpg")
        write_random(path, log_uniform_size(rng, 100 << 10, 5 << 20), f"{seed}-{number}")
        taken = datetime.datetime(year, month, rng.randint(1, 28), rng.randint(0, 23))
        set_date(path, taken.timestamp())
        paths.append(path)
    year, month = (year + 1, 1) if month == 12 else (year, month + 1)


def elsewhere(path, number):
    folder, name = os.path.split(path)
    month = os.path.basename(folder)
    stem = name[:-len(".jpg")]
    return [
        os.path.join(root, "Phone backup", "DCIM", month, name),
        os.path.join(root, "Shared", f"Album {number % 17:02d}", name),
        os.path.join(root, "Export", f"photo_{number:04d}.jpg"),
        os.path.join(root, "Desktop", "to sort", f"{stem} (copy).jpg"),
    ]


order = rng.sample(range(originals), originals)
for index, count in zip(order[:grouped], copies):
    for target in rng.sample(elsewhere(paths[index], index + 1), count):
        copy_file(paths[index], target)

for index in sorted(rng.sample(range(originals), siblings)):
    sibling = paths[index][:-len(".jpg")] + "-edited.jpg"
    shutil.copyfile(paths[index], sibling)
    overwrite_tail(sibling, 4096, f"{seed}-edited-{index}")
mark_complete(root, scale)
EOF
