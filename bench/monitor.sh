#!/usr/bin/env bash
# zqctl monitor under load: 64 simulated units read every 100 ms for a minute, published to a
# mosquitto broker on loopback. Prints the monitor's share of one core, its peak memory, and
# the latency from a unit's change (a door locked or unlocked through the event tool) to the
# event's arrival at a subscriber: median and 99th percentile.
#   bench/monitor.sh [SECONDS]        (60 by default; builds what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target zqctl zq700-sim-event ZQ700Comm >/dev/null
bin=build/default/bin
scratch=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT

{ echo "devices:"; for i in $(seq 0 63); do echo "  - {serial: $((8001 + i))}"; done; } >"$scratch/units.yaml"
for _ in $(seq 20); do
    port=$((20000 + RANDOM % 40000))
    printf 'user %s\nlistener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' \
        "$(id -un)" "$port" >"$scratch/broker.conf"
    mosquitto -v -c "$scratch/broker.conf" >"$scratch/broker.log" 2>&1 &
    broker=$!
    for _ in $(seq 100); do grep -q "listen socket on port $port" "$scratch/broker.log" && break; sleep 0.05; done
    grep -q "listen socket on port $port" "$scratch/broker.log" && break
    kill "$broker" 2>/dev/null || true
done
pids+=("$broker")

mosquitto_sub -h 127.0.0.1 -p "$port" -t 'zq700/+/event' -F '%U %p' >"$scratch/arrivals" &
pids+=("$!")
ZQ700_SIM_SCENARIO=$scratch/units.yaml ZQ700_SIM_STATE=off ZQ700_SIM_SOCKET=$scratch/sim.sock \
    "$bin/zqctl" monitor --broker "mqtt://127.0.0.1:$port" --interval 100 --client-id bench \
    >/dev/null 2>"$scratch/monitor.err" &
monitor=$!
pids+=("$monitor")
for _ in $(seq 200); do [ -S "$scratch/sim.sock" ] && break; sleep 0.05; done
sleep 2  # the first scan and the first statuses out of the way

ticks() { awk '{ print $14 + $15 }' "/proc/$monitor/stat"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_ns=$(date +%s%N)
end_ns=$((start_ns + seconds * 1000000000))
n=0
: >"$scratch/sent"
while [ "$(date +%s%N)" -lt "$end_ns" ]; do
    device=$((n % 64))
    state=$(((n / 64) % 2))
    what=$([ "$state" -eq 0 ] && echo lock || echo unlock)
    echo "$(date +%s.%N) $((8001 + device)) door_${what}ed" >>"$scratch/sent"
    "$bin/zq700-sim-event" --socket "$scratch/sim.sock" "door-$what $device" >/dev/null
    n=$((n + 1))
    sleep 0.25
done
sleep 1  # the last events' way to the subscriber
used=$(($(ticks) - start_ticks))
elapsed_ns=$(($(date +%s%N) - start_ns))
peak_kb=$(awk '/VmHWM/ { print $2 }' "/proc/$monitor/status")

# Each change's latency: its arrival at the subscriber less the moment it was made.
awk 'NR == FNR { key = $2 " " $3; sent[key, ++sentCount[key]] = $1; next }
     { match($0, /"serial":[0-9]+/); serial = substr($0, RSTART + 9, RLENGTH - 9)
       match($0, /"event":"[a-z_]+"/); event = substr($0, RSTART + 9, RLENGTH - 10)
       key = serial " " event
       # The changes of one unit and kind arrive in the order they were made.
       if (seen[key] < sentCount[key]) printf "%.1f\n", ($1 - sent[key, ++seen[key]]) * 1000 }' \
    "$scratch/sent" "$scratch/arrivals" | sort -n >"$scratch/latencies"
count=$(wc -l <"$scratch/latencies")
[ "$count" -gt 0 ] || { echo "no event arrived" >&2; exit 1; }
median=$(awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }' "$scratch/latencies")
p99=$(awk -v n="$count" '{ v[NR] = $1 } END { i = int(n * 0.99 + 0.999); if (i < 1) i = 1; print v[i] }' "$scratch/latencies")
awk -v used="$used" -v hz="$hz" -v ns="$elapsed_ns" -v kb="$peak_kb" -v sent="$n" -v got="$count" \
    -v median="$median" -v p99="$p99" 'BEGIN {
    printf "64 units, --interval 100, %.0f s: CPU %.2f %% of one core, peak memory %.1f MB\n",
        ns / 1e9, used / hz / (ns / 1e9) * 100, kb / 1024
    printf "change to subscriber: median %s ms, 99th percentile %s ms (%d of %d changes seen)\n",
        median, p99, got, sent }'
