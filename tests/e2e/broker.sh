# A mosquitto broker on loopback for the end-to-end checks (sourced): waits for conditions,
# and start_broker CONF. The caller sets `scratch` and `pids` and defines `fail`.

# wait_for SECONDS COMMAND...: until the command succeeds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
has() { grep -q -- "$2" "$1" 2>/dev/null; }

# A broker with CONF's lines on a free loopback port; sets broker_pid and port.
start_broker() {
    local conf=$1 tries
    for tries in $(seq 20); do
        port=$((20000 + RANDOM % 40000))
        # As the user running the check (as root, mosquitto would become "mosquitto", who
        # cannot read the check's files).
        { echo "user $(id -un)"; echo "listener $port 127.0.0.1"; echo "persistence false"
          cat "$conf"; } >"$scratch/broker.conf"
        mosquitto -v -c "$scratch/broker.conf" >"$scratch/broker.log" 2>&1 &
        broker_pid=$!
        pids+=("$broker_pid")
        if wait_for 10 has "$scratch/broker.log" "listen socket on port $port"; then return; fi
        kill "$broker_pid" 2>/dev/null || true
    done
    fail "no broker could be started"
}
