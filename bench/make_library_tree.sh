#!/usr/bin/env bash
# Makes a tree shaped like a photo library: 2,000 files of 200 KiB to 10 MiB of random bytes
# (about 4.9 GiB; sizes uniform in their logarithm and drawn in bytes, so nearly every size is
# unique) in folders YEAR/MONTH/ of a few dozen files each, and 3% of the files copied once
# into backup/. Same SEED, same tree.
#   bench/make_library_tree.sh ROOT [SEED]
#   SCALE=F  make F times as many files (e.g. 0.05 for a smoke test; default 1)
set -euo pipefail
root=$1 seed=${2:-42}
rm -rf "$root" && mkdir -p "$root"
PYTHONPATH=$(dirname "$0") python3 - "$root" "$seed" "${SCALE:-1}" <<'EOF'
import datetime
import os
import random
import sys

from tree_files import (copy_file, log_uniform_size, mark_complete, scaled_count, set_date,
                        write_random)

root, seed, scale = sys.argv[1], sys.argv[2], sys.argv[3]
rng = random.Random(f"library-{seed}")
files = scaled_count(2000, scale)
originals = []
year, month, number = 2019, 1, 0
while number < files:
    folder = os.path.join(root, f"{year}", f"{month:02d}")
    for _ in range(min(rng.randint(15, 50), files - number)):
        number += 1
        path = os.path.join(folder, f"IMG_{number:04d}.jpg")
        write_random(path, log_uniform_size(rng, 200 << 10, 10 << 20), f"{seed}-{number}")
        taken = datetime.datetime(year, month, rng.randint(1, 28), rng.randint(0, 23))
        set_date(path, taken.timestamp())
        originals.append(path)
    year, month = (year + 1, 1) if month == 12 else (year, month + 1)

for path in sorted(rng.sample(originals, max(1, round(files * 0.03)))):
    copy_file(path, os.path.join(root, "backup", os.path.basename(path)))
mark_complete(root, scale)
EOF
