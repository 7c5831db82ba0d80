#!/bin/sh
# The real zqctl against the simulated units it loads from beside itself, as a script uses it:
#   zqctl_check.sh SCRATCH ZQCTL...     (ZQCTL... the command, e.g. "wine-run.sh zqctl.exe")
# The units keep what one run sets for the next (a state file of the check's own); a recipe is
# saved, the unit changed, the recipe restored and cloned; exit statuses are the documented
# ones; a second program while the first holds the units starts from their state and keeps
# nothing.
set -eu
scratch=$1
shift
command="$*"
zq() { $command "$@"; }
rm -rf "$scratch"
mkdir -p "$scratch"
export ZQ700_SIM_SOCKET=off ZQ700_SIM_STATE="$scratch/units.yaml"
unset ZQ700_SIM_SCENARIO
fail() {
    echo "zqctl check: $*" >&2
    exit 1
}
expect_exit() {
    want=$1
    shift
    set +e
    zq "$@" >"$scratch/out" 2>"$scratch/err"
    got=$?
    set -e
    [ "$got" -eq "$want" ] || fail "zqctl $* ended with $got, not $want: $(cat "$scratch/err")"
}
level3() { zq --unit 7001 status --json | sed 's/.*"head":3,[^}]*"level_percent":\([0-9]*\).*/\1/'; }

zq --version | grep -q '^zqctl 1\.' || fail "--version"
expect_exit 2 frobnicate
expect_exit 2 status                       # two active units: none is guessed
expect_exit 4 --unit 9 status
expect_exit 5 --unit 7001 set --head 3 --time 1000
# One line of zqctl's own (under Wine the virtual display may add one of its own).
[ "$(grep -c '^zqctl: ' "$scratch/err")" -eq 1 ] && [ "$(grep -vc '^X connection' "$scratch/err")" -eq 1 ] ||
    fail "a refusal is not one line: $(cat "$scratch/err")"

# What one run sets, the next sees.
before=$(level3)
zq --unit 7001 set --head 3 --level 90%
[ "$(level3)" = 90 ] || fail "the next run does not see the level set"
[ -s "$scratch/units.yaml" ] || fail "no state file"

# A recipe: saved, the unit changed, restored; cloned onto the other unit.
zq --unit 7001 settings save "$scratch/recipe.csv"
zq --unit 7001 set --head 3 --level 20% --time 3
zq --unit 7001 settings restore "$scratch/recipe.csv" >"$scratch/out"
grep -q '^head 3 level: 20% -> 90%$' "$scratch/out" || fail "restore told: $(cat "$scratch/out")"
[ "$(level3)" = 90 ] || fail "the restore did not take"
expect_exit 5 --unit 7002 settings restore "$scratch/recipe.csv"
expect_exit 0 --unit 7002 settings restore --to-other-unit "$scratch/recipe.csv"

# Without keeping, the units start as the scenario has them.
[ "$(ZQ700_SIM_STATE=off level3)" = "$before" ] || fail "ZQ700_SIM_STATE=off kept the state"

# Logs to standard output, byte for byte with CR LF (a card file of fixed lines: the units
# write their earlier records with the date they are read on).
printf 'devices:\n  - files:\n      ZQ7CALLG.CSV: ["Date,Head", "2016-03-07,1", "2016-03-08,2"]\n' \
    >"$scratch/card.yaml"
ZQ700_SIM_SCENARIO=$scratch/card.yaml zq logs pull --file calibration - >"$scratch/cal.csv"
ZQ700_SIM_SCENARIO=$scratch/card.yaml zq logs pull --file calibration "$scratch"
[ "$(head -c 10 "$scratch/cal.csv")" = "Date,Head$(printf '\r')" ] || fail "the pulled file: $(head -c 40 "$scratch/cal.csv")"
cmp -s "$scratch/cal.csv" "$scratch/ZQ7CALLG.CSV" || fail "the two pulls differ"
[ "$(tr -cd '\r' <"$scratch/cal.csv" | wc -c)" -eq "$(wc -l <"$scratch/cal.csv")" ] ||
    fail "not every line ends with CR LF"

# A second program while one holds the units: it starts from their state, keeps nothing.
# The watcher runs in a process group of its own (Wine's processes with it), ended as a group;
# at worst it ends by itself after its readings.
setsid $command --unit 7001 status --watch --interval 100 --count 600 >"$scratch/watch" 2>&1 &
watcher=$!
# It holds the units once its first reading is out (waited for at most 30 s).
for _ in $(seq 600); do
    [ -s "$scratch/watch" ] && break
    sleep 0.05
done
[ -s "$scratch/watch" ] || fail "the watching program printed nothing"
zq --unit 7001 set --head 3 --level 50% 2>"$scratch/err"
kill -TERM "-$watcher" 2>/dev/null || true
wait "$watcher" || true
grep -q "another program holds the units' state" "$scratch/err" || fail "the second program said: $(cat "$scratch/err")"
[ "$(level3)" = 90 ] || fail "the second program's change was kept"
# SIGTERM ends a command waiting on a FIFO given as its file, promptly, with the shell's 143,
# its unit let go and the units' state free again (native only: Wine has no FIFOs).
case "$command" in
*wine*) ;;
*)
    mkfifo "$scratch/fifo"
    $command --unit 7001 settings restore "$scratch/fifo" >"$scratch/out" 2>"$scratch/err" &
    waiting=$!
    # Until it waits for a writer on the FIFO (at most 10 s).
    for _ in $(seq 200); do
        grep -q wait_for_partner "/proc/$waiting/wchan" 2>/dev/null && break
        sleep 0.05
    done
    kill -TERM "$waiting"
    for _ in $(seq 60); do kill -0 "$waiting" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$waiting" 2>/dev/null && { kill -KILL "$waiting"; fail "SIGTERM did not end a command waiting on a FIFO"; }
    set +e
    wait "$waiting"
    got=$?
    set -e
    [ "$got" -eq 143 ] || fail "a command ended by SIGTERM: exit $got, said $(cat "$scratch/err")"
    grep -q "interrupted" "$scratch/err" || fail "a command ended by SIGTERM said: $(cat "$scratch/err")"
    flock -n "$scratch/units.yaml.lock" true || fail "the units' state is still held"
    ;;
esac
echo "zqctl check: passed"
