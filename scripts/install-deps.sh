#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# With "windows": also what the Windows cross build and its Wine runs need, and Debian's
# source archive, from which the Windows build takes yaml-cpp.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libgtest-dev libgmock-dev
          libbenchmark-dev libyaml-cpp-dev libxkbcommon-dev fonts-dejavu-core
          libcli11-dev nlohmann-json3-dev libmosquitto-dev mosquitto mosquitto-clients openssl
          xvfb xauth valgrind lintian desktop-file-utils appstream systemd)
if [ "${1:-}" = windows ]; then
    packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 fonts-wine fonts-liberation2 googletest dpkg-dev zip wixl msitools)
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=false

sources=/etc/apt/sources.list.d/zq-debian-sources.sources
if [ "${1:-}" = windows ] && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
    ! grep -qs '^deb-src' /etc/apt/sources.list; then
    echo "Adding Debian's source archive ($sources)"
    $sudo tee "$sources" >/dev/null <<TEXT
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $(. /etc/os-release && echo "$VERSION_CODENAME")
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
TEXT
    $sudo apt-get update
    updated=true
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
$updated || $sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
