#!/usr/bin/env bash
# Start-up cost of the installed Windows program against a bare Win32 dialog with the same
# controls (bare_dialog_win32.exe: the main panel's template as the dialog manager makes it,
# nothing behind it), under Wine: installs the MSI with the simulated units into a Wine
# prefix of its own (build/wine-bench-prefix), keeps one wineserver running, starts each
# program N times (default 30), alternating, and prints the median time from launch to the
# end of the first paint and the median peak working set of both, with their ratio.
# Run after scripts/build-windows.sh: bench/startup-windows.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/startup_runs.sh
runs="${1:-30}"
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"; fi

export WINEPREFIX="$PWD/build/wine-bench-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
msi=$(ls build/windows/zq-control-panel-*-x64.msi)
bare=build/windows/bin/bare_dialog_win32.exe
[ -f "$bare" ] || { echo "build first: $bare is missing (scripts/build-windows.sh)" >&2; exit 1; }
program='C:\Program Files\ZQ Control Panel\zq-control-panel.exe'

rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1
"$wine" msiexec /i "Z:$(realpath "$msi" | tr / '\\')" ADDLOCAL=Panel,SimulatedUnits /qn >/dev/null 2>&1
"$wineserver" -w
# One server and its services for every run: each start pays only for its own process (and
# no service holds a measurement's output open).
"$wineserver" -p >/dev/null 2>&1 </dev/null &
"$wine" cmd /c exit >/dev/null 2>&1 </dev/null
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# One start of a program.
measure() { first_paint_of "$wine" "$1"; }

medians=$(alternate_medians "$runs" "$program" "$bare")
report_medians "Windows start-up under Wine, median of $runs alternating runs each:" \
    "ZQ Control Panel (MSI)" "bare Win32 dialog" "peak working set" "$medians"
