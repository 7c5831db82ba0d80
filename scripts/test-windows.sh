#!/usr/bin/env bash
# Cross-builds the Windows folder, its tests, the zip and the installer, and runs the tests
# under Wine (on a virtual display when there is none): the suites and the real program
# (ctest), then the installer in a fresh Wine prefix (scripts/test-msi.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh
ctest --preset windows
scripts/test-msi.sh
