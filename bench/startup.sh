#!/usr/bin/env bash
# Start-up cost of the real program against a bare Qt dialog with the same controls: starts
# each N times (default 30), alternating, and prints the median time from launch to the end
# of the first paint and the median peak memory (VmHWM) of both, with their ratio and
# difference. Uses the current display; without one, Xvfb through xvfb-run when installed,
# else Qt's offscreen platform.
# Run after a build: bench/startup.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/startup_runs.sh
runs="${1:-30}"
bin=build/default/bin
for program in "$bin/zq-control-panel" "$bin/bare_dialog"; do
    [ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }
done

if [ -z "${DISPLAY:-}" ] && [ -z "${ZQ_STARTUP_UNDER_XVFB:-}" ]; then
    if command -v xvfb-run >/dev/null; then
        ZQ_STARTUP_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
    fi
    export QT_QPA_PLATFORM=offscreen
fi
platform="${QT_QPA_PLATFORM:-xcb} on ${DISPLAY:-no display}"

# One start of a program.
measure() { first_paint_of "$1"; }

medians=$(alternate_medians "$runs" "$bin/zq-control-panel" "$bin/bare_dialog")
report_medians "Start-up, median of $runs alternating runs each ($platform):" \
    "ZQ Control Panel" "bare Qt dialog" "peak memory" "$medians" " (goal <= +4 MB)"
