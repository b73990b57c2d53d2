#!/usr/bin/env bash
# Pictures of the main window over a demo tree with duplicates: both pages, the busy panel while
# listing and while comparing, the pop-up menu, the options dialog, the deletion's question, the
# folder browser, a scan of the last folder alone (it holds no duplicate on its own), the
# narrowest window and one 800 px wide, a dark palette, a protected folder and a check refused
# there, the window after the checked demo files were deleted, and after a removal undone, with
# the history of the clean-ups, a catalogue's row and copies and the question whether to trust it,
# the Duplicate Folders page with the question of its removal and after it,
# saved in shots/. Builds nothing: give it a
# build folder that holds vevizodav-shots (cmake --build BUILD --target vevizodav-shots).
#   tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
shots=$PWD/shots
[ -x "$build/vevizodav-shots" ] || { echo "no $build/vevizodav-shots" >&2; exit 2; }

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
mkdir -p "$demo/Photos/2023 Summer" "$demo/Photos/Edited" "$demo/Backup/Photos" "$demo/Documents/Letters"
head -c 2400000 /dev/urandom >"$demo/Photos/2023 Summer/beach.jpg"
head -c 870000 /dev/urandom >"$demo/Photos/2023 Summer/sunset.jpg"
head -c 15300 /dev/urandom >"$demo/Documents/Letters/application.odt"
printf 'Dear landlord,\nthe heating is broken again.\n' >"$demo/Documents/Letters/heating.txt"
cp -p "$demo/Photos/2023 Summer/beach.jpg" "$demo/Backup/Photos/beach.jpg"
cp -p "$demo/Photos/2023 Summer/beach.jpg" "$demo/Photos/Edited/beach copy.jpg"
cp -p "$demo/Photos/2023 Summer/sunset.jpg" "$demo/Backup/Photos/sunset.jpg"
cp -p "$demo/Documents/Letters/application.odt" "$demo/Backup/application (1).odt"
cp "$demo/Documents/Letters/heating.txt" "$demo/Backup/heating.txt"
head -c 4096 /dev/urandom >"$demo/Documents/notes.md"
touch -d '2023-07-14 18:42:10' "$demo/Photos/2023 Summer/"*.jpg "$demo/Backup/Photos/"*.jpg
touch -d '2024-02-01 00:00:00' "$demo/Documents/Letters/application.odt"
# Two large files of one size that differ only in the middle: read whole, and out of the page
# cache so the comparing lasts long enough to say how long it has left.
mkdir -p "$demo/Photos/Videos"
videos=("$demo/Photos/Videos/holiday.mp4" "$demo/Backup/holiday draft.mp4")
head -c 1000000000 /dev/zero | tr '\0' 'v' >"${videos[0]}"
cp "${videos[0]}" "${videos[1]}"
printf 'x' | dd of="${videos[1]}" bs=1 seek=500000000 conv=notrunc status=none
sync "${videos[@]}"
for video in "${videos[@]}"; do dd if="$video" iflag=nocache count=0 status=none; done

mkdir -p "$shots"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/vevizodav-shots" "$shots" \
    "$demo/Photos" "$demo/Backup" "$demo/Documents"
