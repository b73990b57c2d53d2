#!/bin/sh
# One load and one save of the settings file, under strace: the file is replaced once.
# Usage: SettingsSaveCalls.sh ROUND_TRIP_PROGRAM
set -eu
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
ini=$folder/vevizodav.ini
printf '[options]\nsubdir=1\nsizemin=5\n' >"$ini"
# LeakSanitizer cannot run under ptrace; in a sanitized build the other tests look for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
strace -f -qq -y -o "$folder.calls" -e trace=open,openat,rename,renameat,renameat2,fsync,fdatasync \
    "$1" "$ini"
calls=$(grep -F "$folder" "$folder.calls" || true)
rm -f "$folder.calls"
count() { printf '%s\n' "$calls" | grep -cE "^[0-9]+ +($1)\(" || true; }
opens=$(count 'open|openat')
renames=$(count 'rename|renameat|renameat2')
fsyncs=$(count 'fsync|fdatasync')
echo "in the settings folder: $opens opens, $renames renames, $fsyncs fsyncs"
grep -q '^subdir=0' "$ini" || { echo "FAIL: the setting was not saved"; exit 1; }
[ "$renames" -eq 1 ] || { echo "FAIL: the file was replaced $renames times"; exit 1; }
# The file read at the load and again at the save (whose other lines it keeps), its replacement
# made once, the folder opened once to make the rename last; the replacement and the folder
# flushed once each. Before: 32 opens, 8 renames, 16 fsyncs.
[ "$opens" -le 4 ] || { echo "FAIL: $opens opens"; exit 1; }
[ "$fsyncs" -le 2 ] || { echo "FAIL: $fsyncs fsyncs"; exit 1; }
