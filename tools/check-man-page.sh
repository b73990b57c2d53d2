#!/usr/bin/env bash
# Checks a tool's hand-written manual page against the tool itself: every option that
# TOOL --help shows is described, --version prints the project's version, which the page's
# title carries too, the exit statuses TOOL --help lists (under "Exit status:") are the ones
# the page's EXIT STATUS section lists, and groff reads the page without a warning.
#   tools/check-man-page.sh TOOL MAN_PAGE VERSION
set -euo pipefail
tool=$1 page=$2 version=$3
name=$(basename "$tool")
status=0

mapfile -t options < <("$tool" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ ${#options[@]} -gt 0 ] || { echo "$name --help shows no option" >&2; status=1; }
for option in "${options[@]}" --help --version; do
    # roff writes each hyphen as \-
    grep -qF -- "${option//-/\\-}" "$page" || { echo "$page: $option missing" >&2; status=1; }
done

helped=$("$tool" --help | sed -n '/^Exit status:/,$p' | { grep -oE '^  [0-9]+' || true; } |
    tr -d ' ' | sort -n | xargs)
if [ -n "$helped" ]; then
    paged=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH [^E]/p' "$page" | { grep -oE '^\.B [0-9]+$' || true; } |
        cut -d' ' -f2 | sort -n | xargs)
    [ "$helped" = "$paged" ] ||
        { echo "$page: exit statuses '$paged', $name --help: '$helped'" >&2; status=1; }
fi

printed=$("$tool" --version)
[ "$printed" = "$name $version" ] || { echo "$name --version: '$printed'" >&2; status=1; }
grep -q "^\.TH .*\"Vevizodav $version\"" "$page" || { echo "$page: no version $version" >&2; status=1; }

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "$warnings" >&2; status=1; }
exit $status
