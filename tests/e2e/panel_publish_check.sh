#!/usr/bin/env bash
# The panel's own publication against a real mosquitto broker on loopback: the retained
# online flag once the broker answers, its last will after the panel is killed (kill -9), a
# frozen broker (SIGSTOP) that does not keep the panel from ending, and no configuration: no
# network at all.
#   panel_publish_check.sh PANEL SCRATCH
set -euo pipefail
panel=$1
scratch=$2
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
