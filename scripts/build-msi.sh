#!/usr/bin/env bash
# Builds the Windows installer from the shipped folder (scripts/build-windows.sh) with wixl:
#   scripts/build-msi.sh VERSION OUTPUT.msi
# The version is the product's (three numbers; a newer one upgrades an older one).
set -euo pipefail
cd "$(dirname "$0")/.."
version=$1
output=$(realpath -m "$2")
stage=build/windows/msi-stage
rm -rf "$stage"
mkdir -p "$(dirname "$output")"
mkdir -p "$stage"
cp build/windows/zq-control-panel/{zq-control-panel.exe,zqctl.exe,zq700-monitor.exe,mosquitto.dll} \
    build/windows/zq-control-panel/{ZQ700Comm.dll,zq700-sim-event.exe,LICENCE.txt} \
    build/windows/src/zq-control-panel.ico build/windows/installer/device_library_check.dll \
    build/windows/installer/installer_actions.dll "$stage/"
# wixl takes the files named in the source from the folder it runs in.
(cd "$stage" && wixl --arch x64 --define Version="$version" --output "$output" \
    "$OLDPWD/packaging/windows/zq-control-panel.wxs")
echo "$2: $(du -h "$output" | cut -f1)"
