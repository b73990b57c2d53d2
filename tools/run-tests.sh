#!/usr/bin/env bash
# Builds from nothing and runs every test: a release build with its Debian package checked, then
# an ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
for cfg in release asan; do
    dir=build-test-$cfg
    flags=(-DCMAKE_BUILD_TYPE=Release)
    [ "$cfg" = asan ] && flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_SANITIZE=ON -DVZ_BUILD_BENCH=OFF)
    cmake -S . -B "$dir" -G Ninja "${flags[@]}"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    # The Debian package and the installed desktop files, from the release build.
    if [ "$cfg" = release ]; then bash tools/check-package.sh "$dir"; fi
done
