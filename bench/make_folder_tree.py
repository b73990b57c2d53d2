#!/usr/bin/env python3
"""Makes a tree for the folder-group benchmark: ROOT/a and ROOT/b with FOLDERS/2 folders each
(FILES files per folder, a few bytes each, all different), b's folder N a copy of a's folder N:
for an even N under the same names, for an odd N under other names (each inside the other).
a and b hold a file of their own, so that they are not copies themselves.
    bench/make_folder_tree.py ROOT FOLDERS FILES"""
import os
import shutil
import sys

root, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
shutil.rmtree(root, ignore_errors=True)
for side in ("a", "b"):
    os.makedirs(os.path.join(root, side))
    with open(os.path.join(root, side, "own"), "w") as out:
        out.write(side * 7)
for n in range(folders // 2):
    for side in ("a", "b"):
        folder = os.path.join(root, side, "d%d" % n)
        os.mkdir(folder)
        for k in range(files):
            name = "f%d" % k if side == "a" or n % 2 == 0 else "g%d" % k
            fd = os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT, 0o644)
            os.write(fd, b"%d-%d" % (n, k))
            os.close(fd)
