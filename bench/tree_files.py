"""Helpers shared by the photo-like tree makers: seeded sizes and contents, copies, marks.

Every byte comes from a generator seeded by a text, so the same seed gives the same tree on
any machine and any Python 3.9 or later.
"""
import math
import os
import random
import shutil

CHUNK = 1 << 20


def scaled_count(full, scale):
    """FULL scaled by the SCALE text (a fraction, 1 for the full tree), never below 10."""
    return max(10, round(full * float(scale)))


def log_uniform_size(rng, low, high):
    # Uniform in the logarithm: many small files, few large ones, as in a camera roll; drawn
    # in bytes, so two files share a size only by rare chance.
    return int(math.exp(rng.uniform(math.log(low), math.log(high + 1))))


def write_random(path, size, seed_text):
    rng = random.Random(seed_text)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        left = size
        while left > 0:
            part = min(left, CHUNK)
            out.write(rng.randbytes(part))
            left -= part


def overwrite_tail(path, length, seed_text):
    """Replaces the last LENGTH bytes of the file with other seeded bytes."""
    rng = random.Random(seed_text)
    with open(path, "r+b") as out:
        out.seek(-length, os.SEEK_END)
        out.write(rng.randbytes(length))


def copy_file(source, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy2(source, target)


def set_date(path, when):
    os.utime(path, (when, when))


def mark_complete(root, scale):
    # Empty marks, which neither the scan nor jdupes lists; the scale is in a mark's name so
    # that a smoke-test tree is never taken for the full one.
    for name in (f".scale-{scale}", ".complete"):
        open(os.path.join(root, name), "w").close()
