#!/usr/bin/env bash
# Cross-builds the Windows folder and its tests, and runs the tests under Wine (on a virtual
# display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh
ctest --preset windows
