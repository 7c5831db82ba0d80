#!/usr/bin/env bash
# The panel's own publication against a real mosquitto broker on loopback: the retained
# online flag once the broker answers, its last will after the panel is killed (kill -9); the
# connected unit's status and an event raised at the unit, then the broker frozen (SIGSTOP)
# while the panel ticks on and ends on Exit; a frozen broker at start that does not keep the
# panel from ending; and a wrong file.
#   panel_publish_check.sh PANEL SCRATCH CONNECTED_DRIVER EVENT_TOOL
# CONNECTED_DRIVER runs the real panel in-process, connects the first unit, lets it tick for
# the seconds given and presses Exit (bench/idle_cpu).
set -euo pipefail
panel=$1
scratch=$2
driver=$3
event_tool=$4
rm -rf "$scratch"
mkdir -p "$scratch"
export QT_QPA_PLATFORM=offscreen ZQ700_SIM_SOCKET=off ZQ700_SIM_STATE=off
pids=()
cleanup() { for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill -9 "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() {
    echo "panel publish check: $*" >&2
    exit 1
}
. "$(dirname "$0")/broker.sh"

echo "allow_anonymous true" >"$scratch/anonymous.conf"
start_broker "$scratch/anonymous.conf"
broker=$broker_pid

printf '# the plant broker\nbroker = mqtt://127.0.0.1:%s\nclient_id = panel-e2e\n' "$port" \
    >"$scratch/plant.conf"
ZQ700_PLANT_CONF=$scratch/plant.conf "$panel" >"$scratch/panel.out" 2>&1 &
running=$!
pids+=("$running")
wait_for 20 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/panel-e2e/online -C 1 -W 2 2>/dev/null)\" = true ]" ||
    fail "no online flag from the panel: $(cat "$scratch/panel.out")"
kill -9 "$running"
wait "$running" 2>/dev/null || true
wait_for 30 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/panel-e2e/online -C 1 -W 2 2>/dev/null)\" = false ]" ||
    fail "no last will after the panel was killed"
echo "panel publish check: online once the broker answered, the last will after kill -9"

# Connected: the unit's status from what the panel read, an event raised at the unit; then the
# broker frozen, the panel ticking on, and Exit.
mosquitto_sub -h 127.0.0.1 -p "$port" -t zq700/7001/event >"$scratch/events" 2>&1 &
pids+=("$!")
ZQ700_SIM_SOCKET=$scratch/sim.sock ZQ700_PLANT_CONF=$scratch/plant.conf "$driver" 8 \
    >"$scratch/driver.out" 2>&1 &
connected=$!
pids+=("$connected")
wait_for 30 sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t zq700/7001/status -C 1 -W 2 2>/dev/null | grep -q '\"source\":\"panel\"'" ||
    fail "no status of the connected unit: $(cat "$scratch/driver.out")"
"$event_tool" --socket "$scratch/sim.sock" "door-lock 0" >/dev/null
wait_for 10 has "$scratch/events" '"event":"door_locked"' || fail "no door_locked event from the panel"
case $(mosquitto_sub -h 127.0.0.1 -p "$port" -t zq700/7001/status -C 1 -W 5) in
    *'"door_locked":true'*) ;;
    *) fail "the retained status does not show the door locked" ;;
esac
kill -STOP "$broker"
wait_for 30 sh -c "! kill -0 $connected 2>/dev/null" || fail "the connected panel did not end with the broker frozen"
kill -CONT "$broker"
has "$scratch/driver.out" "connected, idle, .*(DisConnect)" ||
    fail "the panel did not tick on connected: $(cat "$scratch/driver.out")"
echo "panel publish check: the connected unit's status and its door_locked event; with the broker frozen, the panel ticked on and ended on Exit"

# A frozen broker: the panel starts, paints and ends all the same.
kill -STOP "$broker"
start=$(date +%s%N)
ZQ700_PLANT_CONF=$scratch/plant.conf ZQ_REPORT_FIRST_PAINT=$(date +%s%N) "$panel" \
    >"$scratch/frozen.out" 2>&1 &
frozen=$!
pids+=("$frozen")
wait_for 20 sh -c "! kill -0 $frozen 2>/dev/null" || fail "the panel did not end with the broker frozen"
ended=$(( ($(date +%s%N) - start) / 1000000 ))
has "$scratch/frozen.out" "first paint:" || fail "the panel did not paint with the broker frozen: $(cat "$scratch/frozen.out")"
kill -CONT "$broker"
echo "panel publish check: with the broker frozen, the panel painted and ended (${ended} ms from launch)"

# A file with a wrong line: one line on standard error, the panel runs without publishing.
printf 'broker = http://127.0.0.1\n' >"$scratch/bad.conf"
ZQ700_PLANT_CONF=$scratch/bad.conf ZQ_REPORT_FIRST_PAINT=$(date +%s%N) "$panel" >"$scratch/bad.out" 2>&1 ||
    fail "a bad plant.conf: the panel ended with $?"
has "$scratch/bad.out" "plant monitoring: $scratch/bad.conf: line 1: broker" ||
    fail "a bad plant.conf said: $(cat "$scratch/bad.out")"
echo "panel publish check: passed"
