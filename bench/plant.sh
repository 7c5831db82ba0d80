#!/usr/bin/env bash
# The plant's view at the user's cost, against a mosquitto broker on loopback:
#  - the real panel connected and idle (bench idle_cpu) with its publication on, against off;
#  - zqctl.exe monitor under Wine on 8 simulated units (--interval 1000, the default), its
#    share of one core (the Wine process's own CPU time; wineserver's shown apart).
#   bench/plant.sh [SECONDS]      (60 by default; needs the default and the Windows builds)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scratch=$(mktemp -d)
pids=()
fail() { echo "plant bench: $*" >&2; exit 1; }
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    pkill -f "zqctl.exe monitor.*plant-bench" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
. tests/e2e/broker.sh
echo "allow_anonymous true" >"$scratch/anonymous.conf"
start_broker "$scratch/anonymous.conf"
export ZQ700_SIM_STATE=off

printf 'broker = mqtt://127.0.0.1:%s\nclient_id = plant-bench\n' "$port" >"$scratch/plant.conf"
echo "panel, publication off: $(ZQ700_PLANT_CONF=off build/default/bin/idle_cpu "$seconds" 2>/dev/null)"
echo "panel, publication on:  $(ZQ700_PLANT_CONF=$scratch/plant.conf build/default/bin/idle_cpu "$seconds" 2>/dev/null)"

{ echo "devices:"; for i in $(seq 0 7); do echo "  - {serial: $((8001 + i))}"; done; } >"$scratch/units.yaml"
ZQ700_SIM_SCENARIO=$(realpath "$scratch/units.yaml") ZQ700_SIM_SOCKET=off \
    scripts/wine-run.sh build/windows/bin/zqctl.exe monitor --broker "mqtt://127.0.0.1:$port" \
    --client-id plant-bench-windows >/dev/null 2>"$scratch/monitor.err" &
pids+=("$!")
wait_for 60 sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t zq700/8008/status -C 1 -W 2 2>/dev/null | grep -q schema" ||
    fail "zqctl.exe monitor publishes nothing: $(cat "$scratch/monitor.err")"
# The Windows process and Wine's launcher that waits for it (both match; the launcher idles).
monitor=$(pgrep -d' ' -f "zqctl.exe monitor.*plant-bench-windows")
server=$(pgrep -d' ' wineserver)
ticks() { for p in "$@"; do awk '{ print $14 + $15 }' "/proc/$p/stat"; done | awk '{ t += $1 } END { print t }'; }
hz=$(getconf CLK_TCK)
start_monitor=$(ticks $monitor)
start_server=$(ticks $server)
start_ns=$(date +%s%N)
sleep "$seconds"
elapsed=$(( $(date +%s%N) - start_ns ))
awk -v m="$(($(ticks $monitor) - start_monitor))" -v s="$(($(ticks $server) - start_server))" \
    -v hz="$hz" -v ns="$elapsed" 'BEGIN {
    printf "zqctl.exe monitor under Wine, 8 units, %.0f s: %.2f %% of one core (wineserver %.2f %%)\n",
        ns / 1e9, m / hz / (ns / 1e9) * 100, s / hz / (ns / 1e9) * 100 }'
