#!/usr/bin/env bash
# Installs what building, running, testing and packaging need on Debian 12 (skips apt when all
# is there).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev
          libxxhash-dev libsqlite3-dev libssl-dev sqlite3 libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev libdeflate-dev
          trash-cli xvfb xauth libgl1-mesa-dev fonts-dejavu-core
          desktop-file-utils appstream dpkg-dev file groff-base btrfs-progs xfsprogs dosfstools fusefat
          clang-format strace)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
