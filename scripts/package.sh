#!/usr/bin/env bash
# Builds the two Debian packages into build/packages/: zq-control-panel and
# zq-control-panel-sim. Install both with:  sudo apt install ./build/packages/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target zq-control-panel ZQ700Comm zq700-sim-event \
    packaging_files
rm -f build/packages/*.deb
(cd build/default && cpack -G DEB >/dev/null)
ls build/packages/*.deb
