#!/usr/bin/env bash
# Checks the packages that scripts/package.sh built: lintian (no errors), the desktop entry,
# the AppStream metadata, and the installed program itself, unpacked into a scratch root and
# started under the offscreen platform, with and without the simulated units' package.
set -euo pipefail
cd "$(dirname "$0")/.."
panel=$(ls build/packages/zq-control-panel_*.deb)
sim=$(ls build/packages/zq-control-panel-sim_*.deb)

echo "lintian:"
lintian --fail-on error --suppress-tags-from-file /dev/null "$panel" "$sim" | sed 's/^/  /' || {
    echo "lintian reports errors" >&2
    exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$panel" "$root"
desktop-file-validate "$root/usr/share/applications/zq-control-panel.desktop"
appstreamcli validate --no-net --pedantic \
    "$root/usr/share/metainfo/zq-control-panel.metainfo.xml" | sed 's/^/  /'

# Starts the installed command; prints the title of the first window it paints.
first_window() {
    env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen ZQ700_SIM_SOCKET=off \
        ZQ_REPORT_FIRST_PAINT="$(date +%s%N)" timeout 60 "$root/usr/bin/zq-control-panel" 2>&1 |
        sed -n 's/^first paint: .*, window: //p'
}
expect_window() {
    local seen
    seen=$(first_window)
    if [ "$seen" != "$1" ]; then
        echo "installed program: expected the window \"$1\", saw \"$seen\" ($2)" >&2
        exit 1
    fi
    echo "installed program, $2: \"$seen\""
}

expect_window "Quarrolume.DLL Module load failure" "without the simulated units"
dpkg-deb -x "$sim" "$root"
[ -x "$root/usr/bin/zq700-sim-event" ] && [ -f "$root/usr/lib/zq-control-panel/libZQ700Comm.so" ]
expect_window "ZQ Control Panel" "with the simulated units"
echo "packages checked"
