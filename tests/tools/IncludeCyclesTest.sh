#!/bin/sh
# The include-cycle check on a copy of the sources: the sources pass, and a cycle planted
# inside a folder or between two folders is caught and named.
# Usage: IncludeCyclesTest.sh SOURCE_DIR
set -u
folders="checksum reading walk grouping compare search platform settings removal ui"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir "$copy/tools"
cp "$1/tools/include_cycles.sh" "$copy/tools/"
for folder in $folders; do
    mkdir "$copy/$folder"
    cp "$1/$folder"/*.h "$1/$folder"/*.cpp "$copy/$folder/"
done
check() { sh "$copy/tools/include_cycles.sh" $folders 2>&1; }
if ! check >/dev/null; then
    echo "FAIL: the sources themselves have a cycle"
    exit 1
fi
status=0
# file to plant in | include planted | what the check must say
while IFS='|' read -r file include said; do
    cp "$copy/$file" "$copy/$file.kept"
    echo "#include \"$include\"" >>"$copy/$file"
    if out=$(check); then
        echo "FAIL: $file including $include was not caught"
        status=1
    elif ! printf '%s\n' "$out" | grep -q "$said"; then
        echo "FAIL: $file including $include: expected \"$said\", got: $out"
        status=1
    fi
    mv "$copy/$file.kept" "$copy/$file"
done <<'CASES'
platform/DateTime.cpp|removal/FileRemoval.h|include cycle between folders
walk/ScanSettings.h|search/ScanPipeline.h|include cycle between folders
platform/DirListing.h|platform/FileIo.h|include cycle in platform/
CASES
exit $status
