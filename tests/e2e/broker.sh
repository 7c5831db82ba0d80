# A mosquitto broker on loopback for the end-to-end checks (sourced): waits for conditions,
# start_broker CONF and make_tls_broker_conf. The caller sets `scratch` and `pids` and defines
# `fail`.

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

# A CA and a certificate for 127.0.0.1 it signed (ca.crt, server.crt in $scratch), and a
# broker configuration that serves TLS with them: $scratch/tls.conf.
make_tls_broker_conf() {
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=zq-test-ca" \
        -keyout "$scratch/ca.key" -out "$scratch/ca.crt" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$scratch/server.key" -out "$scratch/server.csr" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1\n' >"$scratch/san.ext"
    openssl x509 -req -in "$scratch/server.csr" -CA "$scratch/ca.crt" -CAkey "$scratch/ca.key" \
        -CAcreateserial -days 2 -extfile "$scratch/san.ext" -out "$scratch/server.crt" 2>/dev/null
    printf 'allow_anonymous true\ncafile %s\ncertfile %s\nkeyfile %s\n' \
        "$scratch/ca.crt" "$scratch/server.crt" "$scratch/server.key" >"$scratch/tls.conf"
}
