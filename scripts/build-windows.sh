#!/usr/bin/env bash
# Cross-builds the Windows folder with mingw-w64: zq-control-panel.exe, zqctl.exe, the simulated units'
# ZQ700Comm.dll and zq700-sim-event.exe side by side in build/windows/bin/, the tests beside
# them; then what ships: build/windows/zq-control-panel/ (stripped, with README.txt and the
# licence) zipped as build/windows/zq-control-panel-windows.zip, and the installer
# build/windows/zq-control-panel-VERSION-x64.msi.
# yaml-cpp (for the simulated units' scenarios), and libmosquitto with OpenSSL (for the plant's
# MQTT broker) are built from Debian's source packages, their Debian patches applied.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

deps=build/windows-deps
prefix="$PWD/$deps/prefix"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
# A Debian source package unpacked with its Debian patches applied (apt-get has checked the
# files against the archive's signed index): prints its folder.
debian_source() {
    local folder="$deps/source/$1"
    if [ ! -d "$folder" ]; then
        mkdir -p "$deps/source"
        (cd "$deps/source" && rm -f "$1"_*.dsc && apt-get source --download-only "$1" >/dev/null 2>&1 &&
            dpkg-source --no-check -x "$1"_*.dsc "$1" >/dev/null)
    fi
    echo "$folder"
}

if [ ! -f "$prefix/lib/libyaml-cpp.a" ]; then
    source_dir=$(debian_source yaml-cpp)
    cmake -S "$source_dir" -B "$deps/yaml-cpp" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF \
        -DYAML_BUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$deps/yaml-cpp" -j2 >/dev/null
    cmake --install "$deps/yaml-cpp" >/dev/null
fi

# OpenSSL, for the MQTT link's TLS: static libraries only, linked into the MQTT library.
if [ ! -f "$prefix/lib/libssl.a" ]; then
    source_dir=$(debian_source openssl)
    echo "Building OpenSSL for Windows (about two minutes)"
    (cd "$source_dir" &&
        ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- no-shared no-tests \
            no-module no-engine no-dso --prefix="$prefix" --libdir=lib >/dev/null &&
        make -j2 build_libs >/dev/null && make install_dev >/dev/null)
fi

# libmosquitto as mosquitto.dll (the name its own Windows build gives it), OpenSSL inside.
# Its CMake names the pthread library of an MSVC build; mingw's winpthreads stands in.
if [ ! -f "$prefix/bin/mosquitto.dll" ]; then
    source_dir=$(debian_source mosquitto)
    sed -i 's|C:\\\\pthreads\\\\Pre-built.2\\\\lib\\\\x[0-9]*\\\\pthreadVC2.lib|pthread|' \
        "$source_dir/CMakeLists.txt"
    cmake -S "$source_dir" -B "$deps/mosquitto" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DWITH_CLIENTS=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF \
        -DDOCUMENTATION=OFF -DWITH_LIB_CPP=OFF -DWITH_CJSON=OFF -DOPENSSL_USE_STATIC_LIBS=TRUE \
        "-DCMAKE_C_STANDARD_LIBRARIES=-lws2_32 -lcrypt32 -lgdi32 -luser32 -ladvapi32" \
        -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$deps/mosquitto" -j2 >/dev/null
    cmake --install "$deps/mosquitto" >/dev/null
    mv "$prefix/bin/libmosquitto.dll" "$prefix/bin/mosquitto.dll"
fi

cmake --preset windows
cmake --build --preset windows -j2

# What ships: the release binaries stripped, their debug information kept beside the build
# (build/windows/debug/, linked by name from each binary).
folder=build/windows/zq-control-panel
debug=build/windows/debug
rm -rf "$folder" "$debug" build/windows/zq-control-panel-windows.zip build/windows/*.msi
mkdir -p "$folder" "$debug"
for file in zq-control-panel.exe zqctl.exe zq700-monitor.exe mosquitto.dll ZQ700Comm.dll \
    zq700-sim-event.exe; do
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
