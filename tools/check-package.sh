#!/usr/bin/env bash
# Builds the Debian package in a configured build folder and checks what it holds; then installs
# into a scratch DESTDIR and runs the desktop's validators over the installed files.
#   tools/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: tools/check-package.sh BUILD_DIR}" && pwd)
app_id=com.example.vevizodav
tools=(vevizodav vevizodav-scan vevizodav-remove)

expected=(usr/share/applications/$app_id.desktop
          usr/share/metainfo/$app_id.metainfo.xml
          usr/share/icons/hicolor/scalable/apps/$app_id.svg)
for tool in "${tools[@]}"; do
    expected+=(usr/bin/$tool usr/share/man/man1/$tool.1)
done

cmake --build "$build"
rm -f "$build"/vevizodav_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vevizodav_*.deb)
status=0
contents=$(dpkg-deb -c "$deb")
for path in "${expected[@]}"; do
    grep -q " \./$path\$" <<<"$contents" || { echo "$deb: no $path" >&2; status=1; }
done
for field in Depends Maintainer Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || { echo "$deb: no $field" >&2; status=1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "$deb: Depends lacks Qt" >&2; status=1; }

dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
out=$(desktop-file-validate "$dest/usr/share/applications/$app_id.desktop" 2>&1) || status=1
[ -z "$out" ] || { echo "$out" >&2; status=1; }
appstreamcli validate --no-net "$dest/usr/share/metainfo/$app_id.metainfo.xml" >&2 || status=1
for tool in "${tools[@]}"; do
    file "$dest/usr/bin/$tool" | grep -q ELF || { echo "$tool is no program" >&2; status=1; }
done
[ $status -eq 0 ] && echo "package ok: $deb ($(dpkg-deb -f "$deb" Depends))"
exit $status
