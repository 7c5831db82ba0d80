#!/usr/bin/env bash
# zqctl monitor against a real mosquitto broker on loopback, started here with configurations
# of the check's own (anonymous, a password file, TLS with a certificate made here), and the
# simulated units driven by the event tool:
#   monitor_check.sh ZQCTL EVENT_TOOL SCRATCH HANGING_LIBRARY_FOLDER
# Every wait is for a condition, bounded.
set -euo pipefail
zqctl=$1
event_tool=$2
scratch=$3
hanging=$4
rm -rf "$scratch"
mkdir -p "$scratch"
export ZQ700_SIM_STATE=off ZQ700_SIM_SOCKET="$scratch/sim.sock"
unset ZQ700_SIM_SCENARIO
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() {
    echo "monitor check: $*" >&2
    exit 1
}
. "$(dirname "$0")/broker.sh"
restart_broker_same_port() {
    mosquitto -v -c "$scratch/broker.conf" >"$scratch/broker.log" 2>&1 &
    broker_pid=$!
    pids+=("$broker_pid")
    wait_for 20 has "$scratch/broker.log" "listen socket on port $port" || fail "the broker did not come back"
}
# A subscriber to TOPICs writing "topic payload" lines into FILE, subscribed when it returns.
subscribe() {
    local file=$1
    shift
    local args=()
    for t in "$@" probe/$file; do args+=(-t "$t"); done
    mosquitto_sub -h 127.0.0.1 -p "$port" "${args[@]}" -v >"$scratch/$file" 2>&1 &
    pids+=("$!")
    wait_for 10 probe "$file" || fail "the subscriber did not subscribe"
}
probe() {
    mosquitto_pub -h 127.0.0.1 -p "$port" -t "probe/$1" -m here 2>/dev/null
    has "$scratch/$1" "probe/$1 here"
}
start_monitor() {
    "$zqctl" monitor --broker "mqtt://127.0.0.1:$port" --interval 100 --client-id "$1" "${@:2}" \
        >"$scratch/monitor.out" 2>"$scratch/monitor.err" &
    monitor_pid=$!
    pids+=("$monitor_pid")
}
retained() {  # the retained payload of TOPIC
    mosquitto_sub -h 127.0.0.1 -p "$port" -t "$1" -C 1 -W 10 2>/dev/null
}
event() { "$event_tool" --socket "$ZQ700_SIM_SOCKET" "$@" >/dev/null; }

# --- Anonymous: retained status, online flag, events, last will, clean stop, reconnection.
echo "allow_anonymous true" >"$scratch/anonymous.conf"
start_broker "$scratch/anonymous.conf"
start_monitor line3
status=$(retained zq700/7001/status) || fail "no retained status: $(cat "$scratch/monitor.err")"
case $status in *'"schema":1'*'"serial":7001'*) ;; *) fail "the status: $status" ;; esac
[ "$(retained zq700/line3/online)" = true ] || fail "the monitor is not online"

subscribe events zq700/7001/event
wait_for 10 test -S "$ZQ700_SIM_SOCKET" || fail "the units take no events"
event "door-lock 0"
wait_for 10 has "$scratch/events" '"event":"door_locked"' || fail "no door_locked event"
event "head-error 0 2 short-circuit"
wait_for 10 has "$scratch/events" '"event":"head_error","head":2,"error":"short_circuit"' ||
    fail "no head_error event: $(cat "$scratch/events")"
event "calibrate 0 3"
wait_for 20 has "$scratch/events" '"event":"calibration_finished","head":3,"failed":false' ||
    fail "no calibration_finished event"
event "unplug 0"
wait_for 10 has "$scratch/events" '"event":"unit_gone"' || fail "no unit_gone event"
event "plug 0"
wait_for 20 has "$scratch/events" '"event":"unit_back"' || fail "no unit_back event"
case $(retained zq700/7001/status) in *'"door_locked":true'*) ;; *) fail "the status after the events" ;; esac
echo "monitor check: status retained, online, events: door, head error, calibration, unplug, replug"

# The broker goes away and comes back (no persistence: nothing retained survives): the
# monitor reconnects and publishes the current state again.
kill "$broker_pid"
wait "$broker_pid" 2>/dev/null || true
restart_broker_same_port
status=$(retained zq700/7001/status) || fail "no status after the broker came back"
[ "$(retained zq700/line3/online)" = true ] || fail "not online after the broker came back"
echo "monitor check: reconnected after the broker restarted"
# Away for a while (the monitor has tried again and again meanwhile): once it is back, the
# monitor is back within its longest wait between tries, 5 s, not half a minute later.
kill "$broker_pid"
wait "$broker_pid" 2>/dev/null || true
away_until=$((SECONDS + 15))
while [ "$SECONDS" -lt "$away_until" ]; do sleep 0.2; done
restart_broker_same_port
back=$SECONDS
wait_for 10 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/line3/online -C 1 -W 1 2>/dev/null)\" = true ]" ||
    fail "not back within 10 s of the broker's return after 15 s away"
echo "monitor check: after 15 s away, back $((SECONDS - back)) s after the broker"

# Killed: the broker tells the last will.
kill -9 "$monitor_pid"
wait_for 20 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/line3/online -C 1 -W 5)\" = false ]" ||
    fail "no last will after the monitor was killed"
# Stopped cleanly: it says so itself.
start_monitor line4
wait_for 20 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/line4/online -C 1 -W 5)\" = true ]" ||
    fail "the second monitor is not online"
kill -TERM "$monitor_pid"
wait "$monitor_pid" || fail "a clean stop ended with $?"
[ "$(retained zq700/line4/online)" = false ] || fail "a clean stop did not say false"
echo "monitor check: last will on a kill, false on a clean stop"
# The panel's plant.conf as the monitor's configuration (as the Windows service runs it).
printf 'broker = mqtt://127.0.0.1:%s\nclient_id = from-file\ntopic_prefix = plant2\n' "$port" \
    >"$scratch/plant.conf"
"$zqctl" monitor --plant-conf "$scratch/plant.conf" --interval 100 >/dev/null 2>"$scratch/file.err" &
monitor_pid=$!
pids+=("$monitor_pid")
wait_for 20 sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t plant2/7001/status -C 1 -W 5 | grep -q schema" ||
    fail "no status with --plant-conf: $(cat "$scratch/file.err")"
[ "$(retained plant2/from-file/online)" = true ] || fail "--plant-conf: not online as from-file"
kill -TERM "$monitor_pid"
wait "$monitor_pid" || fail "a clean stop with --plant-conf ended with $?"
echo "monitor check: the broker, client id and prefix from --plant-conf"

# A library whose calls hang (beside a copy of zqctl, where it is looked for first): SIGTERM
# still ends the monitor (the watchdog, a second later); the broker tells the will.
mkdir -p "$scratch/hung"
cp "$zqctl" "$hanging/libZQ700Comm.so" "$scratch/hung/"
"$scratch/hung/$(basename "$zqctl")" monitor --broker "mqtt://127.0.0.1:$port" --client-id hung \
    >/dev/null 2>"$scratch/hung.err" &
monitor_pid=$!
pids+=("$monitor_pid")
wait_for 20 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/hung/online -C 1 -W 5)\" = true ]" ||
    fail "the monitor on a hanging library is not online: $(cat "$scratch/hung.err")"
start=$(date +%s%N)
kill -TERM "$monitor_pid"
set +e
wait "$monitor_pid"
code=$?
set -e
took=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$code" -eq 143 ] && has "$scratch/hung.err" "did not return" ||
    fail "SIGTERM during a hanging call: exit $code, said $(cat "$scratch/hung.err")"
wait_for 20 sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t zq700/hung/online -C 1 -W 5)\" = false ]" ||
    fail "no will after the hanging monitor ended"
echo "monitor check: a library call hanging: SIGTERM ended the monitor in $took ms (143), the will told"
kill "$broker_pid"
wait "$broker_pid" 2>/dev/null || true

# --- A password file: the right password is taken, a wrong one refused (exit 8, one line).
mosquitto_passwd -c -b "$scratch/passwords" plant s3cret 2>/dev/null
printf 'allow_anonymous false\npassword_file %s\n' "$scratch/passwords" >"$scratch/password.conf"
start_broker "$scratch/password.conf"
echo wrong >"$scratch/wrong"
set +e
"$zqctl" monitor --broker "mqtt://127.0.0.1:$port" --username plant --password-file "$scratch/wrong" \
    2>"$scratch/refused.err" >/dev/null
code=$?
set -e
[ "$code" -eq 8 ] || fail "a wrong password ended with $code"
grep -q "refused the connection" "$scratch/refused.err" || fail "the refusal said: $(cat "$scratch/refused.err")"
[ "$(wc -l <"$scratch/refused.err")" -eq 1 ] || fail "the refusal is not one line"
echo s3cret >"$scratch/right"
start_monitor line5 --username plant --password-file "$scratch/right"
wait_for 20 sh -c "mosquitto_sub -h 127.0.0.1 -p $port -u plant -P s3cret -t zq700/7001/status -C 1 -W 5 | grep -q schema" ||
    fail "no status with the right password: $(cat "$scratch/monitor.err")"
kill -TERM "$monitor_pid"
wait "$monitor_pid" || true
kill "$broker_pid"
wait "$broker_pid" 2>/dev/null || true
echo "monitor check: a password file taken, a wrong password refused"

# --- TLS with a certificate made here; a CA that did not sign it is refused.
make_tls_broker_conf
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=another-ca" \
    -keyout "$scratch/other.key" -out "$scratch/other.crt" 2>/dev/null
start_broker "$scratch/tls.conf"
set +e
"$zqctl" monitor --broker "mqtt://127.0.0.1:$port" --tls-ca "$scratch/other.crt" \
    2>"$scratch/tls.err" >/dev/null
code=$?
set -e
[ "$code" -eq 8 ] || fail "TLS with the wrong CA ended with $code: $(cat "$scratch/tls.err")"
grep -q "TLS" "$scratch/tls.err" || fail "TLS with the wrong CA said: $(cat "$scratch/tls.err")"
start_monitor line6 --tls-ca "$scratch/ca.crt"
wait_for 20 sh -c "mosquitto_sub -h 127.0.0.1 -p $port --cafile $scratch/ca.crt -t zq700/7001/status -C 1 -W 5 | grep -q schema" ||
    fail "no status over TLS: $(cat "$scratch/monitor.err")"
kill -TERM "$monitor_pid"
wait "$monitor_pid" || true
# The TLS form of the URL.
"$zqctl" monitor --broker "mqtts://127.0.0.1:$port" --tls-ca "$scratch/ca.crt" --client-id line7 \
    >/dev/null 2>"$scratch/mqtts.err" &
monitor_pid=$!
pids+=("$monitor_pid")
wait_for 20 sh -c "mosquitto_sub -h 127.0.0.1 -p $port --cafile $scratch/ca.crt -t zq700/line7/online -C 1 -W 5 | grep -q true" ||
    fail "no status over mqtts://: $(cat "$scratch/mqtts.err")"
kill -TERM "$monitor_pid"
wait "$monitor_pid" || true
echo "monitor check: TLS taken with its CA (mqtt:// with --tls-ca, and mqtts://), refused with another (exit 8)"

# --- Bad arguments and an unreachable broker: one line each.
set +e
"$zqctl" monitor --broker http://x 2>"$scratch/bad.err"
[ $? -eq 2 ] || fail "a bad URL did not end with 2"
"$zqctl" monitor --broker mqtt://127.0.0.1:1 2>"$scratch/unreachable.err"
[ $? -eq 8 ] || fail "an unreachable broker did not end with 8"
set -e
grep -q unreachable "$scratch/unreachable.err" || fail "unreachable said: $(cat "$scratch/unreachable.err")"
echo "monitor check: passed"
