#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh Wine prefix of its own (build/wine-msi-prefix):
# a silent per-machine install without the simulated units (files, Start-menu shortcut,
# Add/Remove Programs entry; the installed program says that its library is missing); a
# stand-in for the maker's ZQ700Comm.dll put beside it survives repair, an upgrade to a newer
# MSI (one entry left) and a silent uninstall, after which only it remains; a downgrade is
# refused with its message; the simulated units asked for over the maker's library are
# refused with a message; then the simulated units as the named feature: the installed program lists them, and
# ends on Exit with event clients connected.
# Run by scripts/test-windows.sh after scripts/build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"; fi

export WINEPREFIX="$PWD/build/wine-msi-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
version=$(sed -n 's/^project(ZQControlPanel VERSION \([0-9.]*\).*/\1.0/p' CMakeLists.txt)
msi=build/windows/zq-control-panel-$version-x64.msi
newer_version=${version%.*}.$((${version##*.} + 1))
newer=build/windows/test-msi/zq-control-panel-$newer_version-x64.msi
scripts/build-msi.sh "$newer_version" "$newer" >/dev/null
stand_in=build/windows/fixtures/v7_0/ZQ700Comm.dll
check=build/windows/bin/windows_program_check.exe

fail() {
    echo "installer check: $*" >&2
    exit 1
}
windows_path() { echo "Z:$(realpath "$1" | tr / '\\')"; }
msiexec() { "$wine" msiexec "$@" /qn /l*v 'C:\msi.log' >/dev/null 2>&1; }
folder="$WINEPREFIX/drive_c/Program Files/ZQ Control Panel"
program='C:\Program Files\ZQ Control Panel\zq-control-panel.exe'
files() { (cd "$folder" 2>/dev/null && ls | tr '\n' ' ' | sed 's/ $//'); }
shortcut() {
    find "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users" \
        -name 'ZQ Control Panel.lnk' 2>/dev/null | head -1
}
# The Add/Remove Programs entries of the product: "name|publisher|version" each.
entries() {
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | awk '
            /^HKEY/ { if (name == "ZQ Control Panel") print name "|" publisher "|" version
                      name = publisher = version = "" }
            $1 == "DisplayName" { sub(/.*REG_SZ +/, ""); name = $0 }
            $1 == "Publisher" { sub(/.*REG_SZ +/, ""); publisher = $0 }
            $1 == "DisplayVersion" { sub(/.*REG_SZ +/, ""); version = $0 }
            END { if (name == "ZQ Control Panel") print name "|" publisher "|" version }'
}
run_installed() { "$wine" "$check" "$program" "$1" 2>&1 | tr -d '\r' | sed 's/^/    /'; }

rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1

# Installed silently, without the simulated units; the entry names the folder.
msiexec /i "$(windows_path "$msi")" || fail "the silent install failed"
"$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | grep -q 'InstallLocation.*REG_SZ *C:\\Program Files\\ZQ Control Panel' ||
    fail "the Add/Remove Programs entry names no install location"
[ "$(files)" = "LICENCE.txt mosquitto.dll zq-control-panel.exe zqctl.exe" ] || fail "installed files: $(files)"
[ -n "$(shortcut)" ] || fail "no Start-menu shortcut"
[ "$(entries)" = "ZQ Control Panel|ZQ Control Panel developers|$version" ] ||
    fail "Add/Remove Programs: '$(entries)'"
"$wine" reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null | grep -q ProductIcon ||
    fail "no icon for Add/Remove Programs"
echo "installed $(basename "$msi") silently: $(files); shortcut $(basename "$(shortcut)"); entry $(entries)"
run_installed missing-library || fail "the installed program did not say that its library is missing"

# The maker's library beside the program: no component of ours.
cp "$stand_in" "$folder/ZQ700Comm.dll"
sum=$(sha256sum <"$folder/ZQ700Comm.dll")
maker_unchanged() { [ "$(sha256sum <"$folder/ZQ700Comm.dll" 2>/dev/null)" = "$sum" ]; }
# A repair by properties (Wine's msiexec implements no /f), reinstalling every file.
msiexec /i "$(windows_path "$msi")" REINSTALL=ALL REINSTALLMODE=amus || fail "the repair failed"
maker_unchanged || fail "the repair changed the maker's library"
msiexec /i "$(windows_path "$newer")" || fail "the upgrade to $newer_version failed"
maker_unchanged || fail "the upgrade changed the maker's library"
[ "$(entries)" = "ZQ Control Panel|ZQ Control Panel developers|$newer_version" ] ||
    fail "after the upgrade, Add/Remove Programs: '$(entries)'"
echo "repaired, then upgraded to $newer_version: one entry, the maker's library unchanged"
if msiexec /i "$(windows_path "$msi")"; then fail "the downgrade to $version was allowed"; fi
# Refused by its launch condition, whose message Windows shows (Wine's log has no text of it).
grep -aq "LaunchConditions. Return value 0" "$WINEPREFIX/drive_c/msi.log" ||
    fail "the downgrade was not refused by its launch condition"
msiinfo export "$msi" LaunchCondition | grep -q "A newer version of ZQ Control Panel is already installed" ||
    fail "the downgrade has no message"
echo "downgrade to $version refused: A newer version of ZQ Control Panel is already installed."
msiexec /x "$(windows_path "$newer")" || fail "the silent uninstall failed"
[ "$(files)" = "ZQ700Comm.dll" ] || fail "after uninstalling: '$(files)'"
maker_unchanged || fail "the uninstall changed the maker's library"
[ -z "$(entries)" ] && [ -z "$(shortcut)" ] || fail "the entry or the shortcut is left"
echo "uninstalled silently: only the maker's library is left, unchanged"
if msiexec /i "$(windows_path "$msi")" ADDLOCAL=Panel,SimulatedUnits; then
    fail "the simulated units were installed over the maker's library"
fi
grep -aq "is not the simulated units' library. The simulated units are not installed over it" \
    "$WINEPREFIX/drive_c/msi.log" || fail "the refusal has no message"
[ "$(files)" = "ZQ700Comm.dll" ] && maker_unchanged && [ -z "$(entries)" ] ||
    fail "after the refusal: '$(files)'"
echo "the simulated units asked for over the maker's library: refused with a message, nothing changed"
rm -r "$folder"

# The simulated units, named.
msiexec /i "$(windows_path "$msi")" ADDLOCAL=Panel,SimulatedUnits || fail "install with the units"
[ "$(files)" = "LICENCE.txt ZQ700Comm.dll mosquitto.dll zq-control-panel.exe zq700-sim-event.exe zqctl.exe" ] ||
    fail "installed with the simulated units: $(files)"
echo "installed with ADDLOCAL=Panel,SimulatedUnits: $(files)"
run_installed units || fail "the installed program did not list the simulated units"
run_installed exit-with-clients || fail "the installed program did not end cleanly"
# Named again: Wine does not carry feature states over an upgrade (MigrateFeatureStates),
# Windows does; the README's upgrade line names them either way.
msiexec /i "$(windows_path "$newer")" ADDLOCAL=Panel,SimulatedUnits ||
    fail "the upgrade with the simulated units failed"
[ "$(files)" = "LICENCE.txt ZQ700Comm.dll mosquitto.dll zq-control-panel.exe zq700-sim-event.exe zqctl.exe" ] ||
    fail "the upgrade did not keep the simulated units: $(files)"
echo "upgraded to $newer_version: the simulated units kept"
msiexec /x "$(windows_path "$newer")" || fail "the uninstall failed"
[ ! -e "$folder" ] && [ -z "$(entries)" ] || fail "left after uninstalling: $(files)"
echo "uninstalled: nothing left"

# A maker's library copied over the simulated units' own (a training PC): removing the
# simulated units, by a change of features and by an uninstall, leaves it byte for byte.
msiexec /i "$(windows_path "$msi")" ADDLOCAL=Panel,SimulatedUnits || fail "install with the units"
cp "$stand_in" "$folder/ZQ700Comm.dll"
msiexec /i "$(windows_path "$msi")" REMOVE=SimulatedUnits || fail "removing the simulated units failed"
[ "$(files)" = "LICENCE.txt ZQ700Comm.dll mosquitto.dll zq-control-panel.exe zqctl.exe" ] && maker_unchanged ||
    fail "the simulated units removed over a maker's library: $(files)"
msiexec /x "$(windows_path "$msi")" || fail "the uninstall failed"
rm -r "$folder"
msiexec /i "$(windows_path "$msi")" ADDLOCAL=Panel,SimulatedUnits || fail "install with the units"
cp "$stand_in" "$folder/ZQ700Comm.dll"
msiexec /x "$(windows_path "$msi")" || fail "the uninstall failed"
[ "$(files)" = "ZQ700Comm.dll" ] && maker_unchanged ||
    fail "the uninstall over a maker's library copied over the simulated one left: '$(files)'"
echo "a maker's library copied over the simulated units' own: kept by a change of features and an uninstall"
rm -r "$folder"

# --- The plant's view: the broker's properties written into plant.conf, the PlantMonitor
# service against a mosquitto broker of the check's own, zqctl on the system's PATH.
scratch=$PWD/build/windows/test-msi/plant
rm -rf "$scratch"
mkdir -p "$scratch"
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done' EXIT
. tests/e2e/broker.sh
# Wine keeps services running only while its server does: started anew, kept up between the
# commands below (a minute after the last program, then it ends by itself).
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
"$wineserver" -p60
echo "allow_anonymous true" >"$scratch/anonymous.conf"
start_broker "$scratch/anonymous.conf"
online() { mosquitto_sub -h 127.0.0.1 -p "$port" -t zq700/plant-pc/online -C 1 -W 2 2>/dev/null || true; }
service_state() { "$wine" sc query ZQ700Monitor 2>/dev/null | tr -d '\r' | sed -n 's/.*STATE *: *[0-9]* *//p'; }
start_type() {
    "$wine" reg query 'HKLM\System\CurrentControlSet\Services\ZQ700Monitor' /v Start 2>/dev/null |
        tr -d '\r' | sed -n 's/.*REG_DWORD *//p'
}
system_path() {
    "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v Path 2>/dev/null |
        tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p'
}
plant_conf="$WINEPREFIX/drive_c/ProgramData/ZQ Control Panel/plant.conf"

if msiexec /i "$(windows_path "$msi")" BROKER=http://broker.plant; then
    fail "a wrong BROKER was installed"
fi
grep -aq "BROKER: .*mqtt://HOST" "$WINEPREFIX/drive_c/msi.log" || fail "a wrong BROKER was not named"
[ ! -e "$folder" ] && [ ! -e "$plant_conf" ] || fail "a wrong BROKER left files"
echo "BROKER=http://broker.plant: refused, naming BROKER; nothing installed"

msiexec /i "$(windows_path "$msi")" ADDLOCAL=Panel,SimulatedUnits,PlantMonitor \
    BROKER="mqtt://127.0.0.1:$port" CLIENT_ID=plant-pc || fail "install with PlantMonitor"
tr -d '\r' <"$plant_conf" | grep -qx "broker = mqtt://127.0.0.1:$port" &&
    tr -d '\r' <"$plant_conf" | grep -qx "client_id = plant-pc" || fail "plant.conf: $(cat "$plant_conf")"
[ "$(start_type)" = 0x3 ] || fail "the service's start type: $(start_type) (demand expected)"
case ";$(system_path);" in *";C:\Program Files\ZQ Control Panel;"*) ;; *) fail "not on PATH: $(system_path)" ;; esac
echo "installed with PlantMonitor: plant.conf from the properties, the service on demand, zqctl on PATH"
"$wine" sc start ZQ700Monitor >/dev/null 2>&1 || fail "the service did not start"
wait_for 60 sh -c '[ "$(mosquitto_sub -h 127.0.0.1 -p '"$port"' -t zq700/plant-pc/online -C 1 -W 2 2>/dev/null)" = true ]' ||
    fail "the service is not online: $(service_state); $(cat "$WINEPREFIX/drive_c/ProgramData/ZQ Control Panel/monitor.log" 2>/dev/null)"
mosquitto_sub -h 127.0.0.1 -p "$port" -t zq700/7001/status -C 1 -W 10 | grep -q '"schema":1' ||
    fail "the service publishes no status"
"$wine" sc stop ZQ700Monitor >/dev/null 2>&1 || true
wait_for 20 sh -c '[ "$("$0" sc query ZQ700Monitor 2>/dev/null | grep -c STOPPED)" = 1 ]' "$wine" ||
    fail "the service did not stop: $(service_state)"
[ "$(online)" = false ] || fail "a stopped service did not say false"
[ -f "$WINEPREFIX/drive_c/ProgramData/ZQ Control Panel/monitor.log" ] || fail "the service keeps no log"
echo "the service started: online, the units' status; stopped: STOPPED, online false"

# Upgraded with MONITOR_AUTOSTART=1 and no BROKER: started with Windows (and now), the file kept.
printf '# edited by IT\n' >>"$plant_conf"
msiexec /i "$(windows_path "$newer")" ADDLOCAL=Panel,SimulatedUnits,PlantMonitor MONITOR_AUTOSTART=1 ||
    fail "the upgrade with MONITOR_AUTOSTART=1"
grep -q "edited by IT" "$plant_conf" || fail "an upgrade without BROKER rewrote plant.conf"
[ "$(start_type)" = 0x2 ] || fail "MONITOR_AUTOSTART=1: start type $(start_type)"
wait_for 60 sh -c '[ "$(mosquitto_sub -h 127.0.0.1 -p '"$port"' -t zq700/plant-pc/online -C 1 -W 2 2>/dev/null)" = true ]' ||
    fail "MONITOR_AUTOSTART=1 did not start the service"
[ "$(grep -o -i 'ZQ Control Panel' <<<"$(system_path)" | wc -l)" = 1 ] || fail "PATH after the upgrade: $(system_path)"
echo "upgraded with MONITOR_AUTOSTART=1: started with Windows and now, plant.conf kept, one PATH entry"
msiexec /x "$(windows_path "$newer")" || fail "the uninstall with PlantMonitor failed"
"$wine" sc query ZQ700Monitor >/dev/null 2>&1 && fail "the service is left after uninstalling"
[ "$(online)" = false ] || fail "the uninstall's stop did not say false"
case ";$(system_path);" in *"ZQ Control Panel"*) fail "PATH after uninstalling: $(system_path)" ;; esac
echo "uninstalled: the service stopped and removed, the PATH entry gone, plant.conf kept for IT"
"$wineserver" -k 2>/dev/null || true
