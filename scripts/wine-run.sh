#!/usr/bin/env bash
# Runs a Windows program under Wine, in a Wine prefix of the build's own, on the current
# display (or a virtual one when there is none), quietly: the tests' emulator.
#
# The build's prefix is made once with the dialog font Windows itself has: "MS Shell Dlg" is
# Microsoft Sans Serif there, whose 8-point metrics are those of Wine's bitmap MS Sans Serif
# (dialog base units 6 x 13 at 96 DPI), where Wine's own default, Tahoma or whatever
# fontconfig finds, is wider and clips the dialogs' labels. A prefix given in WINEPREFIX is
# the caller's own and is left as it is.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# dialog_font PREFIX FACE [FONT FILE]: makes PREFIX once, with "MS Shell Dlg" shown in FACE
# (the font file copied into its Fonts folder when Wine does not find it by itself).
dialog_font() {
    local prefix=$1 face=$2 file=${3:-}
    [ -f "$prefix/.zq-dialog-font" ] && return
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        [ -f "$prefix/.zq-dialog-font" ] && exit 0
        WINEPREFIX=$prefix "$wine" wineboot -i >/dev/null 2>&1 || true
        if [ -n "$file" ]; then
            [ -f "$file" ] || { echo "wine-run: $file is missing (scripts/install-deps.sh windows)" >&2; exit 1; }
            cp "$file" "$prefix/drive_c/windows/Fonts/"
        fi
        WINEPREFIX=$prefix "$wine" reg add \
            'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
            /v "MS Shell Dlg" /d "$face" /f >/dev/null 2>&1
        WINEPREFIX=$prefix "$wineserver" -w
        touch "$prefix/.zq-dialog-font"
    ) 9>"$prefix.lock"
}

if [ "${1:-}" = --dialog-font ]; then  # for scripts that make prefixes of their own
    shift
    dialog_font "$@"
    exit
fi
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="$here/build/wine-prefix"
    dialog_font "$WINEPREFIX" "MS Sans Serif" /usr/share/wine/fonts/sserife.fon
fi
# ZQ_WINE_DISPLAY=none: no display at all, for console programs whose standard error a check
# reads (with an X server of its own per run, Wine's desktop process may outlive it and say
# so on that standard error).
if [ -z "${DISPLAY:-}" ] && [ "${ZQ_WINE_DISPLAY:-}" != none ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$wine" "$@"
fi
exec "$wine" "$@"
