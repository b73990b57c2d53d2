#!/usr/bin/env bash
# Builds from nothing and runs every test: the format check, a release build, an ASan+UBSan
# build, and the search core alone with Qt hidden (it must build without it); the release
# build's Debian package is checked too.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
bash tools/format.sh --check
bash tools/include_cycles.sh checksum cache reading walk results grouping compare search platform settings removal catalog ui
for preset in release asan core; do
    rm -rf "build/$preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
    # The Debian package and the installed desktop files, from the release build.
    if [ "$preset" = release ]; then bash tools/check-package.sh "build/$preset"; fi
done
