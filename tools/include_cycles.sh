#!/bin/sh
# Fails when the units of a folder include each other in a cycle. A unit is a header and its
# source file taken together (Foo.h + Foo.cpp), so a source that includes a header which leads
# back to the unit counts too. Usage: tools/include_cycles.sh [folder...] (default: search)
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
exit $status
