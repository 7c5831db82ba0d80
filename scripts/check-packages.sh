#!/usr/bin/env bash
# Checks the packages that scripts/package.sh built: lintian (no errors), the desktop entry,
# the AppStream metadata, the program unpacked alone (it says that the library is missing),
# then both packages installed, swapped for a maker's library and purged in a scratch root
# (scripts/check-alternatives.sh).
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

# The monitor's service runs with least privilege: systemd's exposure rating 4.0 at most.
service=$(find "$root" -name zq700-monitor.service | head -1)
[ -n "$service" ] || { echo "no zq700-monitor.service in $panel" >&2; exit 1; }
systemd-analyze security --offline=yes --threshold=40 "$service" >"$root/security" 2>&1 || {
    tail -1 "$root/security" >&2
    echo "zq700-monitor.service is rated above 4.0" >&2
    exit 1
}
echo "monitor service: $(tail -1 "$root/security" | sed 's/^→ //')"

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
scripts/check-alternatives.sh
echo "packages checked"
