#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless.
# With an argument, uses that configure preset (default: "default"; "asan" for the sanitizer build).
# The default build also builds the Debian packages and checks them, and cross-builds the
# Windows folder and runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
# The simulated units keep their state between programs in a file of the user's; the tests
# start them fresh, and those that test the keeping name files of their own.
export ZQ700_SIM_STATE=off
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j2
ctest --preset "$preset"
if [ "$preset" = default ]; then
    scripts/package.sh
    scripts/check-packages.sh
    scripts/test-windows.sh
fi
