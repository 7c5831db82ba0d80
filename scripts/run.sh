#!/usr/bin/env bash
# Installs what is missing, builds what the panel needs to run (the program, the simulated
# units' library and their event tool; not the tests), and starts the panel against the
# simulated units.
set -euo pipefail
cd "$(dirname "$0")/.."

# The panel is a desktop window: without a graphical session Qt could only abort.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'TEXT'
The panel is a desktop window and needs a graphical session, but there is none here (no
DISPLAY or WAYLAND_DISPLAY). Run it from a desktop, or on a virtual display:
    xvfb-run scripts/run.sh                         (Debian package xvfb)
or, for a smoke run that draws nowhere:
    QT_QPA_PLATFORM=offscreen scripts/run.sh
TEXT
    exit 1
fi

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j2 --target zq-control-panel ZQ700Comm zq700-sim-event zqctl
exec build/default/bin/zq-control-panel
