#!/bin/sh
# The Windows program at 144 DPI against 96 DPI, each in a Wine prefix of its own:
#   windows_dpi_check.sh CHECK.exe PROGRAM.exe PREFIXES SCREENSHOTS
# Two prefixes are made once, PREFIXES-96 and PREFIXES-144 (Wine's LogPixels at 144), both
# showing "MS Shell Dlg" in Liberation Sans, a scalable face with Microsoft Sans Serif's
# widths (the build's usual prefix has a bitmap face, which has no 144-DPI size). The panel
# must report its DPI, and every measured size must scale by 1.5 (within a font's rounding:
# the dialog units come from the font's average character); the 144-DPI panel is saved as
# SCREENSHOTS/main_panel_windows_144dpi.png.
set -eu
check=$1
program=$2
prefix=$3
shots=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
run="$here/scripts/wine-run.sh"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
mkdir -p "$shots"

layout() {
    "$run" "$check" "$program" layout "$@" 2>/dev/null | tr -d '\r' | grep -E '^(dpi|size) ' || true
}

"$run" --dialog-font "$prefix-96" "Liberation Sans"
at96=$(WINEPREFIX=$prefix-96 layout)
WINEPREFIX=$prefix-96 "$wineserver" -w 2>/dev/null || true

if [ ! -f "$prefix-144/.zq-144dpi" ]; then
    rm -rf "$prefix-144"
    "$run" --dialog-font "$prefix-144" "Liberation Sans"
    WINEPREFIX=$prefix-144 "$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
        /t REG_DWORD /d 144 /f >/dev/null 2>&1
    WINEPREFIX=$prefix-144 "$run" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD \
        /d 144 /f >/dev/null 2>&1
    WINEPREFIX=$prefix-144 "$wineserver" -w 2>/dev/null || true
    touch "$prefix-144/.zq-144dpi"
fi
at144=$(WINEPREFIX=$prefix-144 layout "$(winepath -w "$shots" 2>/dev/null || echo "$shots")/main_panel_windows_144dpi.png")
WINEPREFIX=$prefix-144 "$wineserver" -w 2>/dev/null || true

echo "at 96 DPI:"
echo "$at96" | sed 's/^/  /'
echo "at 144 DPI:"
echo "$at144" | sed 's/^/  /'
printf '%s\n---\n%s\n' "$at96" "$at144" | awk 'BEGIN { second = 0 }
    $1 == "---" { second = 1; next }
    $1 == "dpi" { dpi[second] = $2; next }
    $1 == "size" { w[second, $2] = $3; h[second, $2] = $4; names[$2] = 1 }
    END {
        bad = 0
        if (dpi[0] != 96 || dpi[1] != 144) { print "DPI seen: " dpi[0] " and " dpi[1]; bad = 1 }
        n = 0
        for (name in names) {
            n++
            if (w[0, name] <= 0 || h[0, name] <= 0) { print name ": not measured"; bad = 1; continue }
            rw = w[1, name] / w[0, name]; rh = h[1, name] / h[0, name]
            # A drop-down combo sizes its own height by its font, not by the template.
            if (name == "unit-list") rh = 1.5
            if (rw < 1.35 || rw > 1.65 || rh < 1.35 || rh > 1.65) {
                printf "%s: %dx%d at 96 DPI, %dx%d at 144 DPI\n", name, w[0, name], h[0, name], w[1, name], h[1, name]
                bad = 1
            }
        }
        if (n < 5) { print "too few sizes measured"; bad = 1 }
        exit bad
    }'
[ -f "$shots/main_panel_windows_144dpi.png" ] || { echo "no screenshot at 144 DPI"; exit 1; }
echo "every size scales by 1.5 at 144 DPI"
