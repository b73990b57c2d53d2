#!/bin/sh
# Fails when units include each other in a cycle, inside one folder or between folders. A unit
# is a header and its source file taken together (Foo.h + Foo.cpp), so a source that includes a
# header which leads back to the unit counts too. Between folders, a folder includes another
# when any of its files does; the folders given are checked together.
# Usage: tools/include_cycles.sh [folder...] (default: search)
cd "$(dirname "$0")/.." || exit 2
status=0
for folder in "${@:-search}"; do
    edges=$(grep -o '^#include "'"$folder"'/[^"]*\.h"' "$folder"/*.h "$folder"/*.cpp |
        sed -E 's#^([^:]*)\.(h|cpp):\#include "([^"]*)\.h"$#\1 \3#' |
        awk '$1 != $2 { print } { print $1, $1 }')
    if ! printf '%s\n' "$edges" | tsort >/dev/null; then
        echo "include cycle in $folder/ (tsort names the units above)"
        status=1
    fi
done
folder_edges=$(for folder in "${@:-search}"; do
    echo "$folder $folder"
    grep -ho '^#include "[^"/]*/' "$folder"/*.h "$folder"/*.cpp |
        sed -E 's#^\#include "([^/]*)/$#\1#' | sort -u |
        awk -v from="$folder" '$1 != from { print from, $1 }'
done)
if ! printf '%s\n' "$folder_edges" | tsort >/dev/null; then
    echo "include cycle between folders (tsort names the folders above)"
    status=1
fi
exit $status
