#!/usr/bin/env bash
# The plant's view from Windows, under Wine, against a real mosquitto broker on loopback:
# zqctl.exe monitor (retained status and online flag, an event, TLS with the plant's CA, the
# last will when the process is killed) and the panel's own publication from plant.conf.
#   windows_plant_check.sh WINE_RUN BIN_DIR SCRATCH
# Wine starts a program as a process of its own: the checks find it by its command line and
# this check's own environment.
set -euo pipefail
wine_run=$1
bin=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
export ZQ700_SIM_STATE=off ZQ700_SIM_SOCKET="$scratch/sim.port"
unset ZQ700_SIM_SCENARIO
pids=()
# The Wine processes matching PATTERN started by this check.
windows_programs() {
    local pid
    for pid in $(pgrep -f "$1"); do
        grep -qaz "^ZQ700_SIM_SOCKET=$ZQ700_SIM_SOCKET\$" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
    done
    return 0
}
display_pid=""
cleanup() {
    local p
    for p in $(windows_programs '\.exe') "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
    echo "windows plant check: $*" >&2
    exit 1
}
. "$(dirname "$0")/broker.sh"
retained() { mosquitto_sub -h 127.0.0.1 -p "$port" "${@:2}" -t "$1" -C 1 -W 5 2>/dev/null || true; }
# kill_windows_program PATTERN: kill -9 of this check's running Wine process that matches.
kill_windows_program() {
    local found
    found=$(windows_programs "$1")
    [ -n "$found" ] || fail "no process matches $1"
    kill -9 $found
}

# One virtual display for the whole check when there is none: a display per run (wine-run.sh
# without one) would be left behind when its run is killed.
if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
    display_pid=$!
    wait_for 10 test -s "$scratch/display" || fail "no virtual display"
    export DISPLAY=":$(cat "$scratch/display")"
fi

echo "allow_anonymous true" >"$scratch/anonymous.conf"
start_broker "$scratch/anonymous.conf"
"$wine_run" "$bin/zqctl.exe" monitor --broker "mqtt://127.0.0.1:$port" --interval 100 \
    --client-id win-line1 >"$scratch/monitor.out" 2>"$scratch/monitor.err" &
pids+=("$!")
wait_for 60 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/win-line1/online -C 1 -W 2 2>/dev/null)\" = true ]" ||
    fail "zqctl.exe monitor is not online: $(cat "$scratch/monitor.err")"
case $(retained zq700/7001/status) in *'"schema":1'*'"serial":7001'*) ;; *) fail "no retained status" ;; esac
mosquitto_sub -h 127.0.0.1 -p "$port" -t zq700/7001/event >"$scratch/events" 2>&1 &
pids+=("$!")
wait_for 20 test -s "$ZQ700_SIM_SOCKET" || fail "the units take no events"
"$wine_run" "$bin/zq700-sim-event.exe" --socket "$ZQ700_SIM_SOCKET" "door-lock 0" >/dev/null
wait_for 20 has "$scratch/events" '"event":"door_locked"' || fail "no door_locked event"
kill_windows_program "zqctl.exe monitor.*win-line1"
wait_for 30 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/win-line1/online -C 1 -W 2 2>/dev/null)\" = false ]" ||
    fail "no last will after zqctl.exe was killed"
echo "windows plant check: zqctl.exe monitor: status retained, online, an event, the last will after kill -9"

# The panel publishes its own state from plant.conf.
printf 'broker = mqtt://127.0.0.1:%s\nclient_id = win-panel\n' "$port" >"$scratch/plant.conf"
ZQ700_PLANT_CONF=$scratch/plant.conf "$wine_run" "$bin/zq-control-panel.exe" \
    >"$scratch/panel.out" 2>&1 &
pids+=("$!")
wait_for 60 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/win-panel/online -C 1 -W 2 2>/dev/null)\" = true ]" ||
    fail "the panel is not online: $(cat "$scratch/panel.out")"
kill_windows_program "zq-control-panel.exe"
wait_for 30 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/win-panel/online -C 1 -W 2 2>/dev/null)\" = false ]" ||
    fail "no last will after the panel was killed"
echo "windows plant check: the panel online from plant.conf, its last will after kill -9"

# A wrong plant.conf: a windowed program has no standard error on Windows; the line is in
# the user's %LOCALAPPDATA%\ZQ Control Panel\plant.log.
prefix=${WINEPREFIX:-$(cd "$(dirname "$wine_run")/.." && pwd)/build/wine-prefix}
find "$prefix/drive_c/users" -path '*/AppData/Local/ZQ Control Panel/plant.log' -delete 2>/dev/null || true
printf 'broker = http://127.0.0.1\n' >"$scratch/bad.conf"
ZQ700_PLANT_CONF=$scratch/bad.conf "$wine_run" "$bin/zq-control-panel.exe" >/dev/null 2>&1 &
pids+=("$!")
logged() {
    find "$prefix/drive_c/users" -path '*/AppData/Local/ZQ Control Panel/plant.log' \
        -exec grep -q "plant monitoring: .*bad.conf: line 1: broker" {} \; -print 2>/dev/null | grep -q .
}
wait_for 60 logged || fail "a wrong plant.conf is not in the panel's plant.log"
kill_windows_program "zq-control-panel.exe"
echo "windows plant check: a wrong plant.conf told in %LOCALAPPDATA%\\ZQ Control Panel\\plant.log"
kill "$broker_pid"

# TLS with a certificate made here; mqtts:// without the plant's CA is refused (exit 8).
make_tls_broker_conf
start_broker "$scratch/tls.conf"
set +e
"$wine_run" "$bin/zqctl.exe" monitor --broker "mqtts://127.0.0.1:$port" 2>"$scratch/no-ca.err" >/dev/null
code=$?
set -e
[ "$code" -eq 8 ] && has "$scratch/no-ca.err" "tls_ca" ||
    fail "mqtts:// without a CA ended with $code: $(cat "$scratch/no-ca.err")"
"$wine_run" "$bin/zqctl.exe" monitor --broker "mqtts://127.0.0.1:$port" --tls-ca "$scratch/ca.crt" \
    --client-id win-tls >/dev/null 2>"$scratch/tls.err" &
pids+=("$!")
wait_for 60 sh -c "mosquitto_sub -h 127.0.0.1 -p $port --cafile $scratch/ca.crt -t zq700/7001/status -C 1 -W 2 2>/dev/null | grep -q schema" ||
    fail "no status over TLS: $(cat "$scratch/tls.err")"
echo "windows plant check: TLS with the plant's CA; without it, one line and exit 8"
echo "windows plant check: passed"
