#!/usr/bin/env bash
# Cross-builds the Windows folder with mingw-w64: zq-control-panel.exe, zqctl.exe, the simulated units'
# ZQ700Comm.dll and zq700-sim-event.exe side by side in build/windows/bin/, the tests beside
# them; then what ships: build/windows/zq-control-panel/ (stripped, with README.txt and the
# licence) zipped as build/windows/zq-control-panel-windows.zip, and the installer
# build/windows/zq-control-panel-VERSION-x64.msi.
# yaml-cpp (for the simulated units' scenarios) is built from Debian's source package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

deps=build/windows-deps
if [ ! -f "$deps/prefix/lib/libyaml-cpp.a" ]; then
    mkdir -p "$deps/source"
    (cd "$deps/source" && apt-get source --download-only yaml-cpp >/dev/null 2>&1 &&
        tar xf yaml-cpp_*.orig.tar.*)
    source_dir=$(find "$deps/source" -maxdepth 1 -type d -name 'yaml-cpp-*' | head -1)
    cmake -S "$source_dir" -B "$deps/yaml-cpp" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF \
        -DYAML_BUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$PWD/$deps/prefix" >/dev/null
    cmake --build "$deps/yaml-cpp" -j2 >/dev/null
    cmake --install "$deps/yaml-cpp" >/dev/null
fi

cmake --preset windows
cmake --build --preset windows -j2

# What ships: the release binaries stripped, their debug information kept beside the build
# (build/windows/debug/, linked by name from each binary).
folder=build/windows/zq-control-panel
debug=build/windows/debug
rm -rf "$folder" "$debug" build/windows/zq-control-panel-windows.zip build/windows/*.msi
mkdir -p "$folder" "$debug"
for file in zq-control-panel.exe zqctl.exe ZQ700Comm.dll zq700-sim-event.exe; do
    x86_64-w64-mingw32-objcopy --only-keep-debug "build/windows/bin/$file" "$debug/$file.debug"
    x86_64-w64-mingw32-objcopy --strip-debug --strip-unneeded \
        --add-gnu-debuglink="$debug/$file.debug" "build/windows/bin/$file" "$folder/$file"
done
sed 's/$/\r/' packaging/windows/README.txt >"$folder/README.txt"
sed 's/$/\r/' packaging/copyright >"$folder/LICENCE.txt"

# The portable zip: the flat folder.
(cd build/windows && zip -qr zq-control-panel-windows.zip zq-control-panel)
echo "build/windows/zq-control-panel-windows.zip: $(ls "$folder" | tr '\n' ' ')"

# The installer, from the same files and the program's icon.
version=$(sed -n 's/^project(ZQControlPanel VERSION \([0-9.]*\).*/\1.0/p' CMakeLists.txt)
scripts/build-msi.sh "$version" "build/windows/zq-control-panel-$version-x64.msi"
